#include "ostrel/core/time.h"

#include "ostrel/core/platform.h"
#include "ostrel/transport/systemclock.h"

namespace Ostrel {

void Time::GetTime(Time& out) { SystemClock::GetTime(out); }

Time Time::FromNow(uint32_t milliseconds) {
    if (milliseconds == kInfinite)
        return Time(0);
    Time now;
    GetTime(now);
    return now.Add64(milliseconds);
}

uint32_t Time::Until(const Time& time) {
    if (time.m_value == 0)
        return kInfinite;
    Time now;
    GetTime(now);
    if (time.m_value <= now.m_value)
        return 0;
    const uint64_t left = time.m_value - now.m_value;
    // A deadline farther than 49 days must not read as "no limit" or wrap to a short one.
    return left >= kInfinite ? kInfinite - 1 : static_cast<uint32_t>(left);
}

void Time::RegisterTimeProvider(TimeProvider* provider) {
    Platform::ObsoleteAPI("Time::RegisterTimeProvider", "SystemClock::RegisterTimeProvider");
    SystemClock::RegisterTimeProvider(provider);
}

void Time::Reset() { SystemClock::Reset(); }

Time& Time::Add(int32_t milliseconds) {
    if (milliseconds < 0)
        m_value -= static_cast<uint64_t>(-static_cast<int64_t>(milliseconds));
    else
        m_value += static_cast<uint64_t>(milliseconds);
    return *this;
}

Time& Time::Subtract(int32_t milliseconds) {
    if (milliseconds < 0)
        m_value += static_cast<uint64_t>(-static_cast<int64_t>(milliseconds));
    else
        m_value -= static_cast<uint64_t>(milliseconds);
    return *this;
}

Time& Time::Scale(float factor) {
    if (factor == 0.0f) {
        m_value = 0;
    } else if (factor == 1.0f) {
    } else if (factor > 0.0f) {
        // Long double keeps every bit of the 64-bit value, up and down.
        const long double scaled = static_cast<long double>(m_value) * factor;
        m_value = scaled >= 18446744073709551615.0L ? UINT64_MAX : static_cast<uint64_t>(scaled);
    } else {
        m_value = 0;
    }
    return *this;
}

} // namespace Ostrel
