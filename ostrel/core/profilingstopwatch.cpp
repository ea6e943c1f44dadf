#include "ostrel/core/profilingstopwatch.h"

#include "ostrel/transport/systemclock.h"

#include <atomic>

namespace Ostrel {

namespace {
std::atomic<ProfilingStopwatch::MicrosecondSource> s_source{nullptr};

uint64_t ReadMicroseconds() {
    ProfilingStopwatch::MicrosecondSource source = s_source.load(std::memory_order_acquire);
    return source ? source() : GetMicroseconds();
}
} // namespace

void ProfilingStopwatch::SetMicrosecondSource(MicrosecondSource source) { s_source.store(source, std::memory_order_release); }

void ProfilingStopwatch::Start() {
    m_startMicroseconds = ReadMicroseconds();
    Time::GetTime(m_startTime);
}

uint64_t ProfilingStopwatch::Elapsed(bool restart) {
    uint64_t microseconds = ReadMicroseconds();
    Time now;
    Time::GetTime(now);
    uint64_t v = microseconds - m_startMicroseconds;
    uint64_t u = (now - m_startTime) * 1000;
    uint64_t difference = v > u ? v - u : u - v;
    if (restart) {
        m_startMicroseconds = microseconds;
        m_startTime = now;
    }
    return difference > kTolerance ? u : v;
}

} // namespace Ostrel
