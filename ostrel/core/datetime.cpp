#include "ostrel/core/datetime.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringstream.h"

#include "platform/time/time.h"

#include <cstdio>

namespace Ostrel {

DateTime::DateTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
    m_value = (static_cast<uint64_t>(year & 0x3FFF) << 26) | (static_cast<uint64_t>(month & 0xF) << 22) |
              (static_cast<uint64_t>(day & 0x1F) << 17) | (static_cast<uint64_t>(hour & 0x1F) << 12) |
              (static_cast<uint64_t>(minute & 0x3F) << 6) | (second & 0x3F);
    if (year < 1900) {
        m_value |= kOutOfRangeBit;
        m_value &= ~kSecondMarkerBit;
    }
    if (year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        m_value = kNull;
}

const DateTime& DateTime::Null() {
    static const DateTime null;
    return null;
}

void DateTime::GetTime() {
    ::Platform::LocalTimeParts parts{};
    ::Platform::GetLocalTime(&parts);
    *this = DateTime(static_cast<uint32_t>(parts.year), static_cast<uint32_t>(parts.month),
                     static_cast<uint32_t>(parts.dayOfMonth), static_cast<uint32_t>(parts.hour),
                     static_cast<uint32_t>(parts.minute), static_cast<uint32_t>(parts.second));
}

StringStream& DateTime::ToString(StringStream& out) const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", GetYear(), GetMonth(), GetDay(), GetHour(),
                  GetMinute(), GetSecond());
    return out << text;
}

void DateTime::Trace(uint32_t flags) const {
    if (!TraceLog::GetInstance()->HasAnyFlag(flags))
        return;
    StringStream text;
    ToString(text);
    TraceLog::GetInstance()->Print("%s", text.CStr());
}

} // namespace Ostrel
