#pragma once
// Measures time on the high-resolution counter. A stopwatch belongs to one thread.

#include <cstdint>

namespace Kestle {

class Stopwatch {
public:
    explicit Stopwatch(bool startNow = false);

    void Start();
    // Adds the current run to the total and keeps it as the stopped elapsed value.
    void Stop();

    // While running: counter (the current counter when 0) minus start; else the
    // elapsed value of the last run.
    uint64_t ElapsedTicks(uint64_t counter = 0) const;
    // Total of the finished runs plus the current one.
    uint64_t TotalTicks() const;
    uint32_t ElapsedMicroseconds() const;
    uint64_t TotalMicroseconds() const;

    bool IsRunning() const { return m_running; }

private:
    uint64_t m_start = 0;
    uint64_t m_total = 0;
    uint64_t m_stoppedElapsed = 0;
    bool m_running = false;
};

} // namespace Kestle
