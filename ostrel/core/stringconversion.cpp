#include "ostrel/core/stringconversion.h"

#include "ostrel/core/log.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"

#include <cstring>

namespace Ostrel {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr int kNewStringLine = 300;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// One character of UTF-8 (strict, as the system decoder): up to two units, and the
// bytes it took.
uint32_t DecodeUtf8(const uint8_t* s, size_t left, char16_t units[2], size_t* taken) {
    const uint8_t c = s[0];
    *taken = 1;
    if (c < 0x80) {
        units[0] = c;
        return 1;
    }
    uint32_t need;
    uint32_t code;
    uint32_t minimum;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1, code = c & 0x1F, minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2, code = c & 0x0F, minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3, code = c & 0x07, minimum = 0x10000;
    } else {
        units[0] = kReplacement;
        return 1;
    }
    if (left < need + 1) {
        units[0] = kReplacement;
        return 1;
    }
    for (uint32_t k = 1; k <= need; ++k) {
        if (!IsContinuation(s[k])) {
            units[0] = kReplacement;
            return 1;
        }
        code = (code << 6) | (s[k] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        units[0] = kReplacement;
        return 1;
    }
    *taken = need + 1;
    if (code >= 0x10000) {
        code -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (code >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        return 2;
    }
    units[0] = static_cast<char16_t>(code);
    return 1;
}

// One unit (or surrogate pair) to UTF-8; the bytes written and the units taken.
uint32_t EncodeUtf8(const char16_t* s, size_t left, uint8_t out[4], size_t* taken) {
    uint32_t code = s[0];
    *taken = 1;
    if (code >= 0xD800 && code <= 0xDBFF && left >= 2 && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (s[1] - 0xDC00);
        *taken = 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
        code = kReplacement;
    }
    if (code < 0x80) {
        out[0] = static_cast<uint8_t>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (code >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 4;
}

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

void LogBadCharacter(const char* text, uint32_t value) {
    if (Log::GetLevel() > Log::kNotice)
        return;
    StringStream line;
    line << text << value;
    Log::Print(Log::kNotice, "%s", line.CStr());
}

} // namespace

uint32_t GetCodePageOfEntry(uint32_t entry) { return entry == 1 ? kCodePageUtf8 : kCodePageAnsi; }

int32_t MultiByteToWideChar(uint32_t codePage, const char* source, int32_t length, char16_t* destination,
                            int32_t room) {
    if (source == nullptr || room < 0)
        return 0;
    const size_t total = length < 0 ? std::strlen(source) + 1 : static_cast<size_t>(length);
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    for (int pass = 0; pass < 2; ++pass) {
        size_t written = 0;
        for (size_t i = 0; i < total;) {
            char16_t units[2];
            size_t taken = 1;
            uint32_t n = 1;
            if (codePage == kCodePageUtf8)
                n = DecodeUtf8(s + i, total - i, units, &taken);
            else
                units[0] = s[i];
            if (pass == 1)
                for (uint32_t k = 0; k < n; ++k)
                    destination[written + k] = units[k];
            written += n;
            i += taken;
        }
        if (written > INT32_MAX)
            return 0;
        if (pass == 0 && (room == 0 || destination == nullptr))
            return static_cast<int32_t>(written);
        if (pass == 0 && written > static_cast<size_t>(room))
            return 0;
        if (pass == 1)
            return static_cast<int32_t>(written);
    }
    return 0;
}

int32_t WideCharToMultiByte(uint32_t codePage, const char16_t* source, int32_t length, char* destination,
                            int32_t room) {
    if (source == nullptr || room < 0)
        return 0;
    const size_t total = length < 0 ? WideLength(source) + 1 : static_cast<size_t>(length);
    for (int pass = 0; pass < 2; ++pass) {
        size_t written = 0;
        for (size_t i = 0; i < total;) {
            uint8_t bytes[4];
            size_t taken = 1;
            uint32_t n = 1;
            if (codePage == kCodePageUtf8)
                n = EncodeUtf8(source + i, total - i, bytes, &taken);
            else
                bytes[0] = source[i] > 0xFF ? '?' : static_cast<uint8_t>(source[i]);
            if (pass == 1)
                std::memcpy(destination + written, bytes, n);
            written += n;
            i += taken;
        }
        if (written > INT32_MAX)
            return 0;
        if (pass == 0 && (room == 0 || destination == nullptr))
            return static_cast<int32_t>(written);
        if (pass == 0 && written > static_cast<size_t>(room))
            return 0;
        if (pass == 1)
            return static_cast<int32_t>(written);
    }
    return 0;
}

uint32_t GetLatin1ToUtf8Size(const char* latin1) {
    uint32_t size = 1;
    for (const auto* c = reinterpret_cast<const uint8_t*>(latin1); c && *c; ++c)
        size += *c < 0x80 ? 1 : 2;
    return size;
}

uint32_t GetWorstCaseUtf8Size(const char* latin1) {
    return 2 * static_cast<uint32_t>(latin1 ? std::strlen(latin1) : 0) + 1;
}

uint32_t GetUnicodeToUtf8Size(const char16_t* text) {
    uint32_t size = 1;
    for (const char16_t* c = text; c && *c; ++c)
        size += *c < 0x80 ? 1 : *c < 0x800 ? 2 : 3;
    return size;
}

uint32_t GetNeededWideCharBufferSize(const char* utf8) {
    uint32_t size = 1;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    size_t i = 0;
    while (s && s[i] != 0) {
        const uint8_t c = s[i];
        size_t span = 1;
        if (c >= 0xC0 && c <= 0xDF)
            span = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            span = 3;
        else if (c >= 0xF0 && c <= 0xF7)
            LogBadCharacter("GetNeededWideCharBufferSize: Invalid character in UTF8 sequence = ", c);
        // A sequence cut short by the terminator ends the text, as in the decoders.
        bool cut = false;
        for (size_t k = 1; k < span; ++k)
            if (s[i + k] == 0) {
                cut = true;
                break;
            }
        if (cut)
            break;
        ++size;
        i += span;
    }
    return size;
}

uint32_t GetMultiByteToWideCharSize(uint32_t entry, const char* text) {
    const int32_t n = MultiByteToWideChar(GetCodePageOfEntry(entry), text, -1, nullptr, 0);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t GetWideCharToMultiByteSize(uint32_t entry, const char16_t* text) {
    const int32_t n = WideCharToMultiByte(GetCodePageOfEntry(entry), text, -1, nullptr, 0);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t Latin1ToUtf8(const char* source, char* destination, uint32_t room) {
    if (destination == nullptr || room == 0)
        return 0;
    uint32_t written = 0;
    for (const auto* c = reinterpret_cast<const uint8_t*>(source); c && *c; ++c) {
        const uint32_t need = *c < 0x80 ? 1 : 2;
        if (written + need > room - 1)
            break;
        if (need == 1) {
            destination[written++] = static_cast<char>(*c);
        } else {
            destination[written++] = static_cast<char>(0xC0 | (*c >> 6));
            destination[written++] = static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    destination[written] = '\0';
    return written;
}

uint32_t UnicodeToUtf8(const char16_t* source, char* destination, uint32_t room) {
    if (destination == nullptr || room == 0)
        return 0;
    uint32_t written = 0;
    for (const char16_t* c = source; c && *c; ++c) {
        const uint32_t u = *c;
        const uint32_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (written + need > room - 1)
            break;
        if (need == 1) {
            destination[written++] = static_cast<char>(u);
        } else if (need == 2) {
            destination[written++] = static_cast<char>(0xC0 | (u >> 6));
            destination[written++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            destination[written++] = static_cast<char>(0xE0 | (u >> 12));
            destination[written++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            destination[written++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    destination[written] = '\0';
    return written;
}

uint32_t Utf8ToLatin1(const char* source, char* destination, uint32_t room) {
    if (destination == nullptr || room == 0)
        return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(source ? source : "");
    uint32_t written = 0;
    uint32_t index = 0;
    size_t i = 0;
    while (written < room - 1 && s[i] != 0) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            destination[written++] = static_cast<char>(c);
            i += 1;
        } else if (c >= 0xC0 && c <= 0xDF) {
            const uint8_t next = s[i + 1];
            if (next == 0)
                break;
            destination[written++] = static_cast<char>(static_cast<uint8_t>(c * 64 + next - 128));
            i += 2;
        } else {
            if (Log::GetLevel() <= Log::kNotice) {
                StringStream line;
                line << "Utf8ToLatin1: Index of bad character " << index << ", char = " << static_cast<uint32_t>(c);
                Log::Print(Log::kNotice, "%s", line.CStr());
            }
            break;
        }
        ++index;
    }
    destination[written] = '\0';
    return written;
}

uint32_t Utf8ToUnicode(const char* source, char16_t* destination, uint32_t room) {
    if (destination == nullptr || room == 0)
        return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(source ? source : "");
    uint32_t written = 0;
    uint32_t count = 0;
    size_t i = 0;
    while (written < room - 1 && s[i] != 0) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            destination[written++] = c;
            i += 1;
        } else if (c >= 0xC0 && c <= 0xDF) {
            if (s[i + 1] == 0)
                break;
            destination[written++] = static_cast<char16_t>(((c - 0xC0) * 64) + (s[i + 1] - 0x80));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (s[i + 1] == 0 || s[i + 2] == 0)
                break;
            destination[written++] =
                static_cast<char16_t>(((c - 0xE0) * 4096) + ((s[i + 1] - 0x80) * 64) + (s[i + 2] - 0x80));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF7) {
            LogBadCharacter("Utf8ToUnicode: Invalid character in UTF8 sequence = ", c);
            break;
        } else {
            i += 1; // a stray continuation byte or 0xF8-0xFF: skipped, still counted
        }
        ++count;
    }
    destination[written] = 0;
    return count;
}

uint32_t UnicodeToMultiByte(uint32_t entry, const char16_t* source, char* destination, uint32_t room) {
    if (destination == nullptr || room == 0)
        return 0;
    const uint32_t codePage = GetCodePageOfEntry(entry);
    const char16_t* s = source ? source : u"";
    const size_t total = WideLength(s);
    uint32_t written = 0;
    for (size_t i = 0; i < total;) {
        uint8_t bytes[4];
        size_t taken = 1;
        uint32_t n = 1;
        if (codePage == kCodePageUtf8)
            n = EncodeUtf8(s + i, total - i, bytes, &taken);
        else
            bytes[0] = s[i] > 0xFF ? '?' : static_cast<uint8_t>(s[i]);
        if (written + n > room - 1)
            break;
        std::memcpy(destination + written, bytes, n);
        written += n;
        i += taken;
    }
    destination[written] = '\0';
    return written;
}

uint32_t UnicodeToAnsi(const char16_t* source, char* destination, uint32_t room) {
    return UnicodeToMultiByte(0, source, destination, room);
}

bool Latin1ToUtf8(const char* source, char** out) {
    const uint32_t size = GetLatin1ToUtf8Size(source);
    auto* text = static_cast<char*>(String::AllocateBlock(size, 1, "StringConversion", kNewStringLine));
    *out = text;
    if (text == nullptr)
        return false;
    Latin1ToUtf8(source, text, size);
    return true;
}

bool UnicodeToUtf8(const char16_t* source, char** out) {
    const char16_t* s = source ? source : u"";
    const uint32_t size = GetWideCharToMultiByteSize(1, s);
    auto* text = size ? static_cast<char*>(String::AllocateBlock(size, 1, "StringConversion", kNewStringLine))
                      : nullptr;
    *out = text;
    if (text == nullptr)
        return false;
    WideCharToMultiByte(kCodePageUtf8, s, -1, text, static_cast<int32_t>(size));
    return true;
}

bool Utf8ToUnicode(const char* source, char16_t** out) {
    const char* s = source ? source : "";
    const uint32_t size = GetMultiByteToWideCharSize(1, s);
    auto* text = size ? static_cast<char16_t*>(String::AllocateBlock(size, 2, "StringConversion", kNewStringLine))
                      : nullptr;
    *out = text;
    if (text == nullptr)
        return false;
    Utf8ToUnicode(s, text, size);
    return true;
}

const char* CopyString(const char* source, char** out) {
    const size_t length = std::strlen(source);
    auto* text = static_cast<char*>(
        String::AllocateBlock(static_cast<uint32_t>(length + 1), 1, "StringConversion", kNewStringLine));
    *out = text;
    if (text != nullptr)
        std::memcpy(text, source, length + 1);
    return source + length + 1;
}

const char* CopyString(const char* source, char* destination) {
    const size_t length = std::strlen(source);
    std::memcpy(destination, source, length + 1);
    return source + length + 1;
}

void FreeConvertedString(void* text) { String::FreeBlock(text); }

namespace {
const char kUpperHex[] = "0123456789ABCDEF";
}

bool BytesToHex(const uint8_t* bytes, uint32_t count, char* text, uint32_t room) {
    if (text == nullptr || static_cast<uint64_t>(room) < 2ull * count + 1)
        return false;
    BytesToHexText(bytes, count, text);
    return true;
}

uint32_t BytesToHexText(const uint8_t* bytes, uint32_t count, char* text) {
    for (uint32_t i = 0; i < count; ++i) {
        text[2 * i] = kUpperHex[bytes[i] >> 4];
        text[2 * i + 1] = kUpperHex[bytes[i] & 15];
    }
    text[2 * count] = '\0';
    return 2 * count;
}

uint32_t BytesToHexText(const uint8_t* bytes, uint32_t count, char16_t* text) {
    for (uint32_t i = 0; i < count; ++i) {
        text[2 * i] = static_cast<char16_t>(kUpperHex[bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<char16_t>(kUpperHex[bytes[i] & 15]);
    }
    text[2 * count] = 0;
    return 2 * count;
}

uint32_t HexDigitValue(char digit) {
    if (digit >= 'A' && digit <= 'F')
        return static_cast<uint32_t>(digit - 'A' + 10);
    return static_cast<uint32_t>(static_cast<unsigned char>(digit)) - '0';
}

uint32_t HexDigitValue(char16_t digit) {
    if (digit >= u'A' && digit <= u'F')
        return static_cast<uint32_t>(digit - u'A' + 10);
    return static_cast<uint32_t>(digit) - u'0';
}

bool HexToBytes(const char* text, uint8_t* bytes, uint32_t room) {
    if (text == nullptr)
        return false;
    const size_t half = std::strlen(text) / 2;
    if (room < half)
        return false;
    for (size_t i = 0; i < half; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) + HexDigitValue(text[2 * i + 1]));
    return true;
}

// Stops at the terminator of a text shorter than the count; the bytes behind stay.
void HexToBytesCount(const char* text, uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count && text[2 * i] != 0 && text[2 * i + 1] != 0; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) + HexDigitValue(text[2 * i + 1]));
}

void HexToBytesCount(const char16_t* text, uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count && text[2 * i] != 0 && text[2 * i + 1] != 0; ++i)
        bytes[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) + HexDigitValue(text[2 * i + 1]));
}

bool IsHexText(const char* text, size_t length, bool allowLowerCase) {
    if (text == nullptr || length % 2 != 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (allowLowerCase && c >= 'a' && c <= 'f');
        if (!ok)
            return false;
    }
    return true;
}

bool Base64Encode(const uint8_t* bytes, uint32_t count, char* text, uint32_t* size) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const uint64_t needed = (static_cast<uint64_t>(count) / 3 + 1) * 4 + 1;
    if (text == nullptr) {
        if (size == nullptr || needed > UINT32_MAX)
            return false;
        *size = static_cast<uint32_t>(needed);
        return true;
    }
    if (size != nullptr && *size < needed)
        return false;
    uint32_t out = 0;
    uint32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text[out++] = kAlphabet[(v >> 18) & 63];
        text[out++] = kAlphabet[(v >> 12) & 63];
        text[out++] = kAlphabet[(v >> 6) & 63];
        text[out++] = kAlphabet[v & 63];
    }
    if (count - i == 1) {
        const uint32_t v = bytes[i] << 16;
        text[out++] = kAlphabet[(v >> 18) & 63];
        text[out++] = kAlphabet[(v >> 12) & 63];
        text[out++] = '=';
        text[out++] = '=';
    } else if (count - i == 2) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text[out++] = kAlphabet[(v >> 18) & 63];
        text[out++] = kAlphabet[(v >> 12) & 63];
        text[out++] = kAlphabet[(v >> 6) & 63];
        text[out++] = '=';
    }
    text[out] = '\0';
    return true;
}

} // namespace Ostrel
