#pragma once
// Clocks of the operating system: a monotonic high-resolution counter, a millisecond
// tick count, calendar time and local time.

#include <cstdint>

namespace Platform {

// The counter runs at 10 MHz (100 ns units of the monotonic clock), so that counter
// values times 1000 stay inside 64 bits for 29 years of uptime.
constexpr uint64_t kCounterFrequency = 10000000;

// A source of counter values. Tests install their own to drive stopwatches and frame
// timers step by step; a frequency of 0 stands for a machine without a counter.
struct CounterSource {
    uint64_t (*read)();
    uint64_t frequency;
};

uint64_t ReadCounter();
uint64_t GetCounterFrequency();
// Installs a source and returns the one it replaces; a null read function restores
// the monotonic clock. Call it while no other thread reads the counter.
CounterSource SetCounterSource(CounterSource source);
// The monotonic clock's value in counter units, whatever source is installed.
uint64_t ReadMonotonicCounter();

// Milliseconds of the monotonic clock, truncated to 32 bits (wraps after 49.7 days).
uint32_t GetTickCount();

// Seconds since 1970.
int64_t GetWallTime();

struct LocalTimeParts {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t dayOfMonth;
    int32_t month; // 1-12
    int32_t year;  // four digits
    int32_t dayOfWeek; // 0 = Sunday
    int32_t millisecond;
};
bool GetLocalTime(LocalTimeParts* parts);

} // namespace Platform
