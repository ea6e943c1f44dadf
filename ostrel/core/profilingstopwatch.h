#pragma once
// Measures the durations fed to profiling units: the microsecond counter, checked against
// the middleware clock so that a counter that jumps is not believed.

#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class ProfilingStopwatch {
public:
    // A difference beyond this between the two readings (in microseconds) means the
    // counter is not to be trusted and the clock's reading is used.
    static constexpr uint64_t kTolerance = 100000;
    using MicrosecondSource = uint64_t (*)();

    ProfilingStopwatch() { Start(); }
    void Start();
    uint64_t Elapsed(bool restart = false);

    // Tests drive the counter by hand; none restores the real one.
    static void SetMicrosecondSource(MicrosecondSource source);

private:
    uint64_t m_startMicroseconds = 0;
    Time m_startTime;
};

} // namespace Ostrel
