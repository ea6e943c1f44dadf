#include "ostrel/core/stationurl.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringconversion.h"
#include "ostrel/core/stringstream.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Ostrel {

namespace {

constexpr uint32_t kResultNoText = 0x8001000C;
constexpr uint32_t kResultBadScheme = 0x80050003;
constexpr uint32_t kResultSchemeTooLong = 0x8001000F;

// Decimal with leading white space and a sign; stops at the first non-digit.
int32_t ReadDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

bool SchemeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return static_cast<uint8_t>(c - 'a' + 10);
}

} // namespace

StationURL::StationURL() = default;

StationURL::StationURL(const char* text) : m_text(text), m_parsed(false), m_textUpToDate(true), m_valid(false) {}

StationURL::StationURL(const String& text) : StationURL(text.CStr()) {}

StationURL::StationURL(const StationURL& other) { *this = other; }

StationURL& StationURL::operator=(const StationURL& other) {
    if (this == &other)
        return *this;
    m_text = other.m_textUpToDate ? other.m_text : String(static_cast<const char*>(nullptr));
    m_textUpToDate = other.m_textUpToDate;
    m_parsed = other.m_parsed;
    m_valid = other.m_valid;
    if (other.m_parsed) {
        m_address = other.m_address;
        m_type = other.m_type;
        m_intParams = other.m_intParams;
        m_stringParams = other.m_stringParams;
        m_hashParams = other.m_hashParams;
    }
    return *this;
}

void StationURL::SetURL(const char* text) {
    m_text = text;
    m_textUpToDate = true;
    m_parsed = false;
    m_valid = false;
}

const String& StationURL::GetURL() {
    if (!m_textUpToDate)
        Format();
    return m_text;
}

int32_t StationURL::GetURLType() const {
    uint32_t result = 0;
    const char* text = m_text.CStr();
    const char* separator = text ? std::strstr(text, ":/") : nullptr;
    std::string scheme;
    if (text == nullptr)
        result = kResultNoText;
    else if (separator == nullptr || separator == text)
        result = kResultBadScheme;
    else {
        scheme.assign(text, separator);
        for (char c : scheme)
            if (!SchemeCharacter(c))
                result = kResultBadScheme;
        if (result == 0 && scheme.size() >= 64)
            result = kResultSchemeTooLong;
    }
    TraceLog* log = TraceLog::GetInstance();
    if (result != 0) {
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("StationURL::GetURLType failed : 0x%08X", result);
        return kUnknown;
    }
    if (scheme == "prudp")
        return kPrudp;
    if (scheme == "prudps")
        return kPrudps;
    if (scheme == "udp")
        return kUdp;
    if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
        log->Print("Unknown type : %s", scheme.c_str());
    return kUnknown;
}

void StationURL::EnsureParsed() {
    if (!m_parsed)
        Parse();
}

void StationURL::Parse() {
    m_parsed = true;
    m_address = InetAddress();
    m_intParams.clear();
    m_stringParams.clear();
    m_hashParams.clear();
    m_type = GetURLType();
    if (m_type == kUnknown)
        return;
    const char* text = std::strstr(m_text.CStr(), ":/") + 2;
    const char* end = text + std::strlen(text);
    const char* hash = std::strchr(text, '#');
    bool ok;
    if (hash != nullptr) {
        if (std::strchr(hash + 1, '#') != nullptr)
            return;
        ok = ParseList(text, hash, false) && ParseList(hash + 1, end, true);
    } else {
        ok = ParseList(text, end, false);
    }
    if (ok) {
        m_valid = true;
        m_textUpToDate = true;
    }
}

bool StationURL::ParseList(const char* begin, const char* end, bool hashList) {
    const char* item = begin;
    while (item < end) {
        const char* stop = static_cast<const char*>(std::memchr(item, ';', static_cast<size_t>(end - item)));
        if (stop == nullptr)
            stop = end;
        if (stop == item || !ParseItem(item, stop, hashList))
            return false; // an empty item fails the list
        item = stop + 1;
    }
    return true;
}

bool StationURL::ParseItem(const char* begin, const char* end, bool hashList) {
    const std::string text(begin, end);
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size() ||
        text.find('=', equals + 1) != std::string::npos)
        return false;
    const std::string key = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (hashList) {
        m_hashParams[String(key.c_str())] = String(value.c_str());
        return true;
    }
    if (key == "address")
        return m_address.SetAddress(value.c_str());
    if (key == "port") {
        m_address.SetPort(static_cast<uint16_t>(ReadDecimal(value.c_str())));
        return true;
    }
    m_stringParams[String(key.c_str())] = String(value.c_str());
    return true;
}

void StationURL::Format() {
    std::string out;
    switch (m_type) {
    case kPrudp: out = "prudp:/"; break;
    case kPrudps: out = "prudps:/"; break;
    case kUdp: out = "udp:/"; break;
    default: break;
    }
    bool any = false;
    auto separate = [&] {
        if (any)
            out += ';';
        any = true;
    };
    if (m_address.GetAddress() != 0) {
        char address[InetAddress::kTextSize];
        m_address.GetAddressText(address, sizeof(address));
        separate();
        out += "address=";
        out += address;
    }
    if (m_address.GetPort() != 0) {
        separate();
        out += "port=" + std::to_string(m_address.GetPort());
    }
    for (const auto& [key, value] : m_stringParams) {
        separate();
        out += std::string(key.CStr() ? key.CStr() : "") + "=" + (value.CStr() ? value.CStr() : "");
    }
    for (const auto& [key, value] : m_intParams) {
        separate();
        out += std::string(key.CStr() ? key.CStr() : "") + "=" + std::to_string(value);
    }
    if (!m_hashParams.empty()) {
        out += '#';
        bool first = true;
        for (const auto& [key, value] : m_hashParams) {
            if (!first)
                out += ';';
            first = false;
            out += std::string(key.CStr() ? key.CStr() : "") + "=" + (value.CStr() ? value.CStr() : "");
        }
    }
    if (out.size() > kMaxTextLength)
        out.resize(kMaxTextLength);
    m_text = out.c_str();
    m_valid = true;
    m_parsed = true;
    m_textUpToDate = true;
}

int32_t StationURL::GetType() {
    EnsureParsed();
    return m_type;
}

void StationURL::SetType(int32_t type) {
    EnsureParsed();
    m_type = type;
    Changed();
}

String StationURL::GetAddress() {
    EnsureParsed();
    if (m_address.GetAddress() == 0)
        return String("");
    char text[InetAddress::kTextSize];
    m_address.GetAddressText(text, sizeof(text));
    return String(text);
}

bool StationURL::SetAddress(const char* text) {
    EnsureParsed();
    Changed();
    return m_address.SetAddress(text);
}

void StationURL::SetAddress(const InetAddress& address) {
    EnsureParsed();
    m_address = address;
    Changed();
}

const InetAddress& StationURL::GetInetAddress() {
    EnsureParsed();
    return m_address;
}

uint16_t StationURL::GetPort() {
    EnsureParsed();
    return m_address.GetPort();
}

void StationURL::SetPort(uint16_t port) {
    EnsureParsed();
    m_address.SetPort(port);
    Changed();
}

void StationURL::SetIntParam(const char* key, int32_t value) {
    EnsureParsed();
    const String name(key);
    m_stringParams.erase(name);
    m_intParams[name] = value;
    Changed();
}

int32_t StationURL::GetIntParam(const char* key, int32_t defaultValue) {
    EnsureParsed();
    const String name(key);
    auto found = m_intParams.find(name);
    if (found != m_intParams.end())
        return found->second;
    auto text = m_stringParams.find(name);
    if (text == m_stringParams.end())
        return defaultValue;
    const int32_t value = ReadDecimal(text->second.CStr() ? text->second.CStr() : "");
    m_stringParams.erase(text);
    m_intParams[name] = value;
    Changed(); // the key now formats among the integers
    return value;
}

void StationURL::SetParam(const char* key, const char* value, bool hashList) {
    EnsureParsed();
    (hashList ? m_hashParams : m_stringParams)[String(key)] = String(value);
    Changed();
}

bool StationURL::GetParam(const char* key, String& out, bool hashList) {
    EnsureParsed();
    const auto& map = hashList ? m_hashParams : m_stringParams;
    auto found = map.find(String(key));
    if (found == map.end())
        return false;
    out = found->second;
    return true;
}

bool StationURL::SetBinaryParam(const char* key, const uint8_t* bytes, uint32_t length) {
    if (length > kMaxBinaryBytes)
        return false;
    char text[kMaxBinaryBytes * 2 + 1];
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < length; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    text[2 * length] = '\0';
    SetParam(key, text);
    return true;
}

bool StationURL::GetBinaryParam(const char* key, uint8_t* target, uint32_t capacity) {
    String text;
    if (!GetParam(key, text))
        return false;
    const char* digits = text.CStr() ? text.CStr() : "";
    const size_t length = std::strlen(digits);
    if (!IsHexText(digits, length, true) || length / 2 > capacity)
        return false;
    for (size_t i = 0; i < length / 2; ++i)
        target[i] = static_cast<uint8_t>((HexValue(digits[2 * i]) << 4) | HexValue(digits[2 * i + 1]));
    return true;
}

bool StationURL::RemoveParam(const char* key, bool hashList) {
    EnsureParsed();
    const String name(key);
    bool removed = false;
    if (hashList)
        removed = m_hashParams.erase(name) != 0;
    else
        removed = m_stringParams.erase(name) != 0 || m_intParams.erase(name) != 0;
    if (removed)
        Changed();
    return removed;
}

uint32_t StationURL::ParamCount(bool hashList) {
    EnsureParsed();
    if (!m_valid)
        return 0;
    return static_cast<uint32_t>(hashList ? m_hashParams.size() : m_stringParams.size() + m_intParams.size());
}

bool StationURL::IsValid() {
    EnsureParsed();
    return m_valid;
}

bool StationURL::SameStation(StationURL& other) {
    return GetAddress() == other.GetAddress() && GetPort() == other.GetPort();
}

void StationURL::Trace(uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    const String& text = GetURL();
    log->Print("URL: %s", text.CStr() ? text.CStr() : "");
}

StringStream& operator<<(StringStream& out, StationURL& url) {
    const String& text = url.GetURL();
    return out << (text.CStr() ? text.CStr() : "");
}

} // namespace Ostrel
