#pragma once
// The middleware clock: 64-bit milliseconds that never go backwards, whatever source
// they are read from (the system's millisecond timer, the high-resolution counter, or a
// time provider the application registers). The first reading is 1.

#include <cstdint>

namespace Ostrel {

class Time;

class TimeProvider {
public:
    virtual ~TimeProvider() = default;
    virtual void GetTime(uint64_t& out) = 0;
};

class SystemClock {
public:
    static void GetTime(Time& out);
    // The source's reading without the offset.
    static void GetRawTime(uint64_t& out);

    // Each source change continues from the current time without a jump. None returns
    // to the built-in sources.
    static void SetTimeProvider(TimeProvider* provider);
    static void RegisterTimeProvider(TimeProvider* provider) { SetTimeProvider(provider); }
    static void UseHighResolution();
    static void UseSystemTimer();
    static bool IsHighResolution();
    // The next GetTime answers 1 again.
    static void Reset();
};

// The high-resolution counter and readings derived from it (profiling, job ages).
uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();
uint64_t GetMicroseconds();
void GetMilliseconds(uint64_t& out);

} // namespace Ostrel
