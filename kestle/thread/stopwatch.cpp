#include "kestle/thread/stopwatch.h"

#include "kestle/thread/timing.h"

namespace Kestle {

Stopwatch::Stopwatch(bool startNow) {
    if (startNow)
        Start();
}

void Stopwatch::Start() {
    m_start = GetPerformanceCounter();
    m_running = true;
}

void Stopwatch::Stop() {
    uint64_t elapsed = m_stoppedElapsed;
    if (m_running) {
        uint64_t counter = GetPerformanceCounter();
        if (counter == 0)
            counter = GetPerformanceCounter();
        elapsed = counter - m_start;
    }
    m_total += elapsed;
    m_stoppedElapsed = elapsed;
    m_running = false;
}

uint64_t Stopwatch::ElapsedTicks(uint64_t counter) const {
    if (!m_running)
        return m_stoppedElapsed;
    if (counter == 0)
        counter = GetPerformanceCounter();
    return counter - m_start;
}

uint64_t Stopwatch::TotalTicks() const {
    return m_running ? m_total + (GetPerformanceCounter() - m_start) : m_total;
}

uint32_t Stopwatch::ElapsedMicroseconds() const { return static_cast<uint32_t>(TicksToMicroseconds(ElapsedTicks())); }

uint64_t Stopwatch::TotalMicroseconds() const { return TicksToMicroseconds(TotalTicks()); }

} // namespace Kestle
