#include "platform/time/time.h"

#include <time.h>

#include <atomic>

namespace Platform {

namespace {

std::atomic<uint64_t (*)()> g_counterRead{nullptr};
std::atomic<uint64_t> g_counterFrequency{kCounterFrequency};

} // namespace

uint64_t ReadMonotonicCounter() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kCounterFrequency + static_cast<uint64_t>(now.tv_nsec) / 100;
}

uint64_t ReadCounter() {
    uint64_t (*read)() = g_counterRead.load(std::memory_order_acquire);
    return read != nullptr ? read() : ReadMonotonicCounter();
}

uint64_t GetCounterFrequency() { return g_counterFrequency.load(std::memory_order_acquire); }

CounterSource SetCounterSource(CounterSource source) {
    CounterSource previous;
    previous.read = g_counterRead.load(std::memory_order_acquire);
    previous.frequency = g_counterFrequency.load(std::memory_order_acquire);
    if (previous.read == nullptr)
        previous.read = ReadMonotonicCounter;
    if (source.read == nullptr || source.read == ReadMonotonicCounter) {
        g_counterRead.store(nullptr, std::memory_order_release);
        g_counterFrequency.store(source.read == nullptr ? kCounterFrequency : source.frequency,
                                 std::memory_order_release);
    } else {
        g_counterRead.store(source.read, std::memory_order_release);
        g_counterFrequency.store(source.frequency, std::memory_order_release);
    }
    return previous;
}

uint32_t GetTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<uint32_t>(ms);
}

int64_t GetWallTime() { return static_cast<int64_t>(::time(nullptr)); }

bool GetLocalTime(LocalTimeParts* parts) {
    if (parts == nullptr)
        return false;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    tm local;
    if (localtime_r(&seconds, &local) == nullptr)
        return false;
    parts->second = local.tm_sec;
    parts->minute = local.tm_min;
    parts->hour = local.tm_hour;
    parts->dayOfMonth = local.tm_mday;
    parts->month = local.tm_mon + 1;
    parts->year = local.tm_year + 1900;
    parts->dayOfWeek = local.tm_wday;
    parts->millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
    return true;
}

} // namespace Platform
