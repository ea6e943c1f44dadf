#pragma once
// The high-resolution counter, calendar and local time.

#include <cstdint>

namespace Kestle {

uint64_t GetPerformanceCounter();
// Counts per second; 0 on a machine without a high-resolution counter.
uint64_t GetPerformanceFrequency();
// counter x 1000 / (frequency / 1000); 0 without a usable frequency.
uint64_t GetMicroseconds();
// Counter ticks as microseconds, by the same rule.
uint64_t TicksToMicroseconds(uint64_t ticks);

// Milliseconds since start, by the platform's 32-bit tick count (wrapping).
uint32_t GetTickCountSince(uint32_t start);

// Seconds since 1970.
int64_t GetTime();

struct LocalTime {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t day;   // of the month
    int32_t month; // 1-12
    int32_t year;  // four digits
    int32_t dayOfWeek; // 0 = Sunday
    int32_t millisecond;
    int32_t last; // always -1
};
bool GetLocalTime(LocalTime* time);

// A platform file time (100 ns units since 1601) as seconds since 1970.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;
int64_t FileTimeToSeconds(uint64_t fileTime);

} // namespace Kestle
