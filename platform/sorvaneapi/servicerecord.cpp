#include "platform/sorvaneapi/servicebackend.h"

#include <cstdlib>

namespace qv::sorvanedll {

namespace {

const std::string kEmptyServiceText;

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void AppendJsonString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// A small reader of the one JSON shape the service speaks.
struct ServiceJsonReader {
    const char* p;
    const char* end;

    void SkipBlanks()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool Hex4(uint32_t& value)
    {
        if (end - p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    bool String(std::string& out)
    {
        if (!Take('"'))
            return false;
        out.clear();
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (p >= end)
                return false;
            const char e = *p++;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    uint32_t low = 0;
                    if (end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                        p += 2;
                        if (!Hex4(low))
                            return false;
                        if (low >= 0xDC00 && low < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        else
                            cp = 0xFFFD;
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // A number or a truth value, kept as its text.
    bool Scalar(std::string& out)
    {
        SkipBlanks();
        const char* start = p;
        if (end - p >= 4 && std::string(p, 4) == "true") {
            p += 4;
            out = "1";
            return true;
        }
        if (end - p >= 5 && std::string(p, 5) == "false") {
            p += 5;
            out = "0";
            return true;
        }
        if (p < end && *p == '-')
            ++p;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == digits || p - start > 20)
            return false;
        out.assign(start, p);
        return true;
    }
};

} // namespace

const std::string& ServiceRecord::Get(const std::string& key) const
{
    auto it = values.find(key);
    return it == values.end() ? kEmptyServiceText : it->second;
}

int64_t ServiceRecord::GetInt(const std::string& key, int64_t fallback) const
{
    auto it = values.find(key);
    if (it == values.end() || it->second.empty())
        return fallback;
    char* stop = nullptr;
    const long long value = std::strtoll(it->second.c_str(), &stop, 10);
    return (stop && *stop == 0) ? int64_t(value) : fallback;
}

std::string EncodeServiceRecord(const ServiceRecord& record)
{
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : record.values) {
        if (key == "items")
            continue;
        if (!first)
            out += ',';
        first = false;
        AppendJsonString(out, key);
        out += ':';
        AppendJsonString(out, value);
    }
    if (!record.items.empty()) {
        if (!first)
            out += ',';
        out += "\"items\":[";
        for (size_t i = 0; i < record.items.size(); ++i) {
            if (i)
                out += ',';
            AppendJsonString(out, record.items[i]);
        }
        out += ']';
    }
    out += '}';
    return out;
}

bool DecodeServiceRecord(const char* text, size_t size, ServiceRecord& record)
{
    constexpr size_t kMaxItems = 4096;
    if (!text)
        return false;
    ServiceJsonReader reader{text, text + size};
    ServiceRecord result;
    if (!reader.Take('{'))
        return false;
    if (!reader.Take('}')) {
        do {
            std::string key;
            if (!reader.String(key) || !reader.Take(':'))
                return false;
            reader.SkipBlanks();
            if (key == "items") {
                if (!reader.Take('['))
                    return false;
                result.items.clear();
                if (!reader.Take(']')) {
                    do {
                        std::string item;
                        if (!reader.String(item) || result.items.size() >= kMaxItems)
                            return false;
                        result.items.push_back(std::move(item));
                    } while (reader.Take(','));
                    if (!reader.Take(']'))
                        return false;
                }
                continue;
            }
            std::string value;
            reader.SkipBlanks();
            if (reader.p < reader.end && *reader.p == '"') {
                if (!reader.String(value))
                    return false;
            } else if (!reader.Scalar(value)) {
                return false;
            }
            result.values[key] = std::move(value);
        } while (reader.Take(','));
        if (!reader.Take('}'))
            return false;
    }
    reader.SkipBlanks();
    if (reader.p != reader.end)
        return false;
    record = std::move(result);
    return true;
}

std::string Utf16ToUtf8Text(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        uint32_t cp = *p;
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string Utf8ToUtf16Text(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            bool good = i + length <= text.size();
            uint32_t value = c & (0x7F >> length);
            for (size_t k = 1; good && k < length; ++k) {
                const unsigned char n = static_cast<unsigned char>(text[i + k]);
                good = (n & 0xC0) == 0x80;
                value = (value << 6) | (n & 0x3F);
            }
            static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (good && value >= kMinimum[length] && value <= 0x10FFFF && !(value >= 0xD800 && value < 0xE000))
                cp = value;
            else
                length = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += length;
    }
    return out;
}

} // namespace qv::sorvanedll

namespace qv::sorvanedll {

namespace {
const char kSaveDataAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SaveDataDigit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string EncodeSaveData(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint8_t(bytes[i + 2]);
        out += kSaveDataAlphabet[v >> 18];
        out += kSaveDataAlphabet[(v >> 12) & 63];
        out += kSaveDataAlphabet[(v >> 6) & 63];
        out += kSaveDataAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kSaveDataAlphabet[v >> 18];
        out += kSaveDataAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kSaveDataAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool DecodeSaveData(const std::string& text, std::string& bytes)
{
    if (text.size() % 4 != 0)
        return false;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        int d[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                d[k] = 0;
                ++pad;
            } else if (pad) {
                return false;
            } else if ((d[k] = SaveDataDigit(c)) < 0) {
                return false;
            }
        }
        const uint32_t v = (uint32_t(d[0]) << 18) | (uint32_t(d[1]) << 12) | (uint32_t(d[2]) << 6) | uint32_t(d[3]);
        out += char(v >> 16);
        if (pad < 2)
            out += char((v >> 8) & 0xFF);
        if (pad < 1)
            out += char(v & 0xFF);
    }
    bytes = std::move(out);
    return true;
}

bool IsSafeSaveName(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name[0] == '.' || name[0] == ' ')
        return false;
    for (char c : name) {
        const bool good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '.' || c == '-' || c == '_';
        if (!good)
            return false;
    }
    return true;
}

} // namespace qv::sorvanedll
