#pragma once
// The middleware's time value: 64-bit milliseconds of the middleware clock, which starts
// at 1 and never goes backwards; 0 means no time (no deadline, not set).

#include <cstdint>

namespace Ostrel {

class TimeProvider;

class Time {
public:
    // 0xFFFFFFFF as a 32-bit time-out means no limit.
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Time() = default;
    explicit Time(uint64_t value) : m_value(value) {}

    static void GetTime(Time& out);
    static Time Now() {
        Time now;
        GetTime(now);
        return now;
    }
    static Time OneSecond() { return Time(1000); }
    // Now plus milliseconds; 0 (no time) for kInfinite.
    static Time FromNow(uint32_t milliseconds);
    // Milliseconds left until the time: kInfinite for no time, 0 once it has passed.
    static uint32_t Until(const Time& time);

    // The obsolete entry point: warns and installs through SystemClock.
    static void RegisterTimeProvider(TimeProvider* provider);
    // The next clock reading starts again at 1.
    static void Reset();

    uint64_t GetValue() const { return m_value; }
    void SetValue(uint64_t value) { m_value = value; }

    Time& Add(int32_t milliseconds);
    Time& Subtract(int32_t milliseconds);
    Time& Add64(uint64_t milliseconds) { m_value += milliseconds; return *this; }
    Time& Subtract64(uint64_t milliseconds) { m_value -= milliseconds; return *this; }
    Time& Scale(float factor);

    Time operator+(int32_t milliseconds) const { return Time(*this).Add(milliseconds); }
    Time operator-(int32_t milliseconds) const { return Time(*this).Subtract(milliseconds); }
    Time& operator+=(int32_t milliseconds) { return Add(milliseconds); }
    Time& operator-=(int32_t milliseconds) { return Subtract(milliseconds); }
    // The difference a - b in milliseconds.
    uint64_t operator-(const Time& other) const { return m_value - other.m_value; }
    Time operator*(float factor) const { return Time(*this).Scale(factor); }

    bool operator==(const Time& other) const { return m_value == other.m_value; }
    bool operator!=(const Time& other) const { return m_value != other.m_value; }
    bool operator<(const Time& other) const { return m_value < other.m_value; }
    bool operator>(const Time& other) const { return m_value > other.m_value; }
    bool operator<=(const Time& other) const { return m_value <= other.m_value; }
    bool operator>=(const Time& other) const { return m_value >= other.m_value; }

private:
    uint64_t m_value = 0;
};

} // namespace Ostrel
