#pragma once
// A calendar date and time to the second packed into 64 bits, from the year down to the
// second, so that ordering the values orders the dates. 0 is the null date-time.

#include <cstdint>

namespace Ostrel {

class StringStream;

class DateTime {
public:
    static constexpr uint64_t kNull = 0;
    static constexpr uint64_t kOutOfRangeBit = 1ull << 40;
    static constexpr uint64_t kSecondMarkerBit = 1ull << 41;

    DateTime() = default;
    DateTime(uint32_t low, uint32_t high) : m_value((static_cast<uint64_t>(high) << 32) | low) {}
    // Year above 9999, month outside 1-12 or day outside 1-31 give the null date-time;
    // a year before 1900 is kept and marked out of range.
    DateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second);

    static const DateTime& Null();

    uint64_t GetValue() const { return m_value; }
    uint16_t GetYear() const { return static_cast<uint16_t>((m_value >> 26) & 0x3FFF); }
    uint32_t GetMonth() const { return static_cast<uint32_t>((m_value >> 22) & 0xF); }
    uint32_t GetDay() const { return static_cast<uint32_t>((m_value >> 17) & 0x1F); }
    uint32_t GetHour() const { return static_cast<uint32_t>((m_value >> 12) & 0x1F); }
    uint32_t GetMinute() const { return static_cast<uint32_t>((m_value >> 6) & 0x3F); }
    uint32_t GetSecond() const { return static_cast<uint32_t>(m_value & 0x3F); }
    bool IsValid() const { return (m_value & (kOutOfRangeBit | kSecondMarkerBit)) == 0; }

    // The local clock now.
    void GetTime();
    StringStream& ToString(StringStream& out) const;
    void Trace(uint32_t flags) const;

    bool operator==(const DateTime& o) const { return m_value == o.m_value; }
    bool operator!=(const DateTime& o) const { return m_value != o.m_value; }
    bool operator<(const DateTime& o) const { return m_value < o.m_value; }
    bool operator>(const DateTime& o) const { return m_value > o.m_value; }
    bool operator<=(const DateTime& o) const { return m_value <= o.m_value; }
    bool operator>=(const DateTime& o) const { return m_value >= o.m_value; }

private:
    uint64_t m_value = 0;
};

} // namespace Ostrel
