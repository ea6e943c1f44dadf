#include "kestle/thread/timing.h"

#include "platform/time/time.h"

namespace Kestle {

uint64_t GetPerformanceCounter() { return Platform::ReadCounter(); }

uint64_t GetPerformanceFrequency() { return Platform::GetCounterFrequency(); }

uint64_t TicksToMicroseconds(uint64_t ticks) {
    uint64_t perMillisecond = GetPerformanceFrequency() / 1000;
    if (perMillisecond == 0)
        return 0;
    // 128 bits: ticks x 1000 cannot overflow, whatever the counter's rate.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * 1000 / perMillisecond);
}

uint64_t GetMicroseconds() { return TicksToMicroseconds(GetPerformanceCounter()); }

uint32_t GetTickCountSince(uint32_t start) { return Platform::GetTickCount() - start; }

int64_t GetTime() { return Platform::GetWallTime(); }

bool GetLocalTime(LocalTime* time) {
    if (time == nullptr)
        return true;
    Platform::LocalTimeParts parts{};
    Platform::GetLocalTime(&parts);
    time->second = parts.second;
    time->minute = parts.minute;
    time->hour = parts.hour;
    time->day = parts.dayOfMonth;
    time->month = parts.month;
    time->year = parts.year;
    time->dayOfWeek = parts.dayOfWeek;
    time->millisecond = parts.millisecond;
    time->last = -1;
    return true;
}

int64_t FileTimeToSeconds(uint64_t fileTime) {
    return (static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeOf1970)) / 10000000;
}

} // namespace Kestle
