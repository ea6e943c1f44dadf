#include "vesk/text/bytestring.h"

#include "vesk/core/playercontext.h"

#include <cstring>

namespace Vesk {

namespace {
uint32_t MaskOfStep(int32_t step) {
    if (step >= 10)
        return 31;
    if (step <= 0)
        return 0;
    return (1u << step) - 1;
}
uint8_t FoldLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
} // namespace

void ByteString::Init(PlayerContext* newOwner, int32_t step) {
    buffer = nullptr;
    length = 0;
    capacity = 0;
    growthMask = MaskOfStep(step);
    owner = newOwner;
}

void ByteString::InitWithCapacity(PlayerContext* newOwner, int32_t size, int32_t step) {
    Init(newOwner, step);
    if (size > 0 && owner != nullptr) {
        buffer = static_cast<char*>(owner->Allocate(static_cast<size_t>(size)));
        capacity = buffer != nullptr ? size : 0;
        if (buffer != nullptr)
            buffer[0] = 0;
    }
}

void ByteString::InitFromText(PlayerContext* newOwner, const char* text, int32_t step) {
    Init(newOwner, step);
    Assign(text);
    growthMask = MaskOfStep(step);
}

void ByteString::InitCopy(const ByteString& other) {
    if (&other == this)
        return;
    owner = other.owner;
    growthMask = other.growthMask;
    buffer = nullptr;
    length = 0;
    capacity = 0;
    Assign(other.buffer);
}

void ByteString::Destroy() {
    if (buffer != nullptr && owner != nullptr)
        PlayerContext::Free(buffer);
    buffer = nullptr;
    length = 0;
    capacity = 0;
}

void ByteString::FreeBuffer(PlayerContext* bufferOwner, char* block) {
    if (bufferOwner != nullptr && block != nullptr)
        PlayerContext::Free(block);
}

ByteString& ByteString::Assign(const char* text) {
    if (text == nullptr || text == buffer || owner == nullptr)
        return *this;
    const size_t n = std::strlen(text);
    if (buffer != nullptr)
        PlayerContext::Free(buffer);
    buffer = nullptr;
    length = 0;
    capacity = 0;
    if (n >= INT32_MAX)
        return *this;
    auto* block = static_cast<char*>(owner->Allocate(n + 1));
    if (block == nullptr)
        return *this;
    std::memcpy(block, text, n + 1);
    buffer = block;
    length = static_cast<int32_t>(n);
    capacity = length + 1;
    return *this;
}

void ByteString::AssignPrefix(const char* text, int32_t n) {
    if (text == nullptr || text == buffer || owner == nullptr)
        return;
    size_t count = std::strlen(text);
    if (n < 0)
        n = 0;
    if (count > static_cast<size_t>(n))
        count = static_cast<size_t>(n);
    auto* block = static_cast<char*>(owner->Allocate(count + 1));
    if (buffer != nullptr)
        PlayerContext::Free(buffer);
    buffer = nullptr;
    length = 0;
    capacity = 0;
    if (block == nullptr)
        return;
    std::memcpy(block, text, count);
    block[count] = 0;
    buffer = block;
    length = static_cast<int32_t>(count);
    capacity = length + 1;
}

void ByteString::CopyFrom(const ByteString& other) {
    if (&other == this)
        return;
    if (other.buffer != nullptr) {
        Assign(other.buffer);
        return;
    }
    Destroy();
}

void ByteString::MoveFrom(ByteString& other) {
    if (&other == this)
        return;
    if (buffer != nullptr && owner != nullptr)
        PlayerContext::Free(buffer);
    buffer = other.buffer;
    length = other.length;
    capacity = buffer != nullptr ? length + 1 : 0;
    other.buffer = nullptr;
    other.length = 0;
    other.capacity = 0;
}

void ByteString::Adopt(char* block, int32_t n) {
    if (block == nullptr || owner == nullptr)
        return;
    if (buffer != nullptr)
        PlayerContext::Free(buffer);
    buffer = block;
    length = n;
    capacity = n + 1;
}

char* ByteString::Detach(int32_t* lengthOut) {
    char* out = buffer;
    if (lengthOut != nullptr)
        *lengthOut = length;
    buffer = nullptr;
    length = 0;
    capacity = 0;
    return out;
}

void ByteString::Truncate(int32_t position) {
    if (buffer != nullptr && position >= 0 && position < length) {
        buffer[position] = 0;
        length = position;
    }
}

bool ByteString::Equals(const ByteString& other) const {
    if (&other == this)
        return true;
    if (buffer != nullptr && other.buffer != nullptr)
        return length == other.length && std::memcmp(buffer, other.buffer, static_cast<size_t>(length)) == 0;
    return buffer == nullptr && other.buffer == nullptr;
}

bool ByteString::EqualsText(const char* text) const {
    if (buffer != nullptr && text != nullptr)
        return std::strcmp(buffer, text) == 0;
    return buffer == nullptr && text == nullptr;
}

bool ByteString::Reallocate(int64_t newCapacity) {
    // Sizes past the signed 32-bit range count as allocation failure.
    if (owner == nullptr || newCapacity <= 0 || newCapacity > INT32_MAX)
        return false;
    auto* block = static_cast<char*>(owner->Allocate(static_cast<size_t>(newCapacity)));
    if (block == nullptr)
        return false;
    if (buffer != nullptr) {
        std::memcpy(block, buffer, static_cast<size_t>(length) + 1);
        PlayerContext::Free(buffer);
    } else {
        length = 0;
        block[0] = 0;
    }
    buffer = block;
    capacity = static_cast<int32_t>(newCapacity);
    return true;
}

bool ByteString::Reserve(int32_t n) {
    if (owner == nullptr)
        return false;
    if (capacity >= n && buffer != nullptr)
        return true;
    const int64_t rounded = (static_cast<int64_t>(n) + growthMask) & ~static_cast<int64_t>(growthMask);
    return Reallocate(rounded);
}

void ByteString::AppendChar(uint8_t byte) {
    if (owner == nullptr)
        return;
    if (buffer == nullptr || length >= capacity - 1)
        if (!Reallocate(static_cast<int64_t>(capacity) + 32))
            return;
    buffer[length++] = static_cast<char>(byte);
    buffer[length] = 0;
}

ByteString& ByteString::AppendText(const char* text) {
    if (text == nullptr || owner == nullptr)
        return *this;
    const size_t n = std::strlen(text);
    const int64_t needed = static_cast<int64_t>(length) + static_cast<int64_t>(n) + 1;
    if (needed > INT32_MAX)
        return *this; // counts as allocation failure: the string stays as it was
    if (buffer == nullptr || needed >= capacity)
        if (!Reallocate(needed + (capacity >= 1024 ? 256 : 32)))
            return *this;
    std::memcpy(buffer + length, text, n + 1);
    length += static_cast<int32_t>(n);
    return *this;
}

void ByteString::AppendTextN(const char* text, int32_t n) {
    if (text == nullptr || n <= 0 || owner == nullptr)
        return;
    if (static_cast<int64_t>(length) + n + 1 > INT32_MAX || !Reserve(length + n + 1))
        return;
    int32_t i = 0;
    while (i < n && text[i] != 0) {
        buffer[length + i] = text[i];
        ++i;
    }
    length += i;
    buffer[length] = 0;
}

void ByteString::AppendUnsigned(uint32_t value, int32_t radix) {
    if (radix < 2 || radix > 36)
        return;
    char digits[40];
    char* p = digits + sizeof(digits);
    *--p = 0;
    do {
        const uint32_t d = value % static_cast<uint32_t>(radix);
        *--p = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<uint32_t>(radix);
    } while (value != 0);
    AppendText(p);
}

void ByteString::AppendInt(int32_t value, int32_t radix) {
    if (radix < 2 || radix > 36)
        return;
    if (value < 0) {
        AppendChar('-');
        AppendUnsigned(0u - static_cast<uint32_t>(value), radix);
        return;
    }
    AppendUnsigned(static_cast<uint32_t>(value), radix);
}

void ByteString::AppendBytes3(uint8_t a, uint8_t b, uint8_t c) {
    AppendChar(a);
    AppendChar(b);
    AppendChar(c);
}

void ByteString::AppendHexByte(uint8_t value) {
    AppendChar(static_cast<uint8_t>(HexDigitUpper(value >> 4)));
    AppendChar(static_cast<uint8_t>(HexDigitUpper(value)));
}

void ByteString::Substring(int32_t first, int32_t last, ByteString* out) const {
    out->Destroy();
    out->Init(owner, 10);
    if (last == -1)
        last = length - 1;
    if (buffer == nullptr || first >= length || first < 0 || last >= length || last < first || owner == nullptr)
        return;
    const int32_t n = last - first + 1;
    auto* block = static_cast<char*>(owner->Allocate(static_cast<size_t>(n) + 1));
    if (block == nullptr)
        return;
    std::memcpy(block, buffer + first, static_cast<size_t>(n));
    block[n] = 0;
    out->buffer = block;
    out->length = n;
    out->capacity = n + 1;
}

char HexDigitUpper(uint32_t v) { return "0123456789ABCDEF"[v & 15]; }

int32_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

uint8_t ParseHexByte(const char* p) {
    if (p == nullptr)
        return 0;
    const int32_t hi = HexDigitValue(p[0]);
    if (hi < 0)
        return 0;
    const int32_t lo = HexDigitValue(p[1]);
    if (lo < 0)
        return 0;
    return static_cast<uint8_t>(hi * 16 + lo);
}

const char* SkipPrefix(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr)
        return nullptr;
    const size_t n = std::strlen(prefix);
    return std::strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

bool TextEquals(const char* a, const char* b, bool caseSensitive) {
    if (a == nullptr || b == nullptr)
        return false;
    if (caseSensitive)
        return std::strcmp(a, b) == 0;
    for (;; ++a, ++b) {
        if (FoldLower(static_cast<uint8_t>(*a)) != FoldLower(static_cast<uint8_t>(*b)))
            return false;
        if (*a == 0)
            return true;
    }
}

int32_t ParseDecimalText(const char* text) {
    if (text == nullptr)
        return 0;
    const bool negative = *text == '-';
    if (negative)
        ++text;
    uint32_t value = 0; // wraps in 32 bits, never undefined
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const char* FindText(const char* haystack, const char* needle) {
    if (haystack == nullptr)
        return nullptr;
    if (needle == nullptr || needle[0] == 0)
        return haystack;
    return std::strstr(haystack, needle);
}

bool IsHostOnlyUrl(const char* text) {
    const char* scheme = FindText(text, "://");
    if (scheme == nullptr || text == nullptr)
        return false;
    return std::strchr(scheme + 3, '/') == nullptr;
}

bool IsMailtoUrl(const char* text) {
    if (text == nullptr)
        return false;
    while (*text != 0 && static_cast<uint8_t>(*text) <= 32)
        ++text;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon - text != 6)
        return false;
    const char* mailto = "mailto";
    for (int i = 0; i < 6; ++i)
        if (FoldLower(static_cast<uint8_t>(text[i])) != static_cast<uint8_t>(mailto[i]))
            return false;
    return true;
}

bool StripUrlQuery(const char* url, ByteString* out) {
    if (url == nullptr)
        return false;
    out->Assign(url);
    const char* print = "print:";
    bool isPrint = true;
    for (int i = 0; i < 6; ++i)
        if (url[i] == 0 || FoldLower(static_cast<uint8_t>(url[i])) != static_cast<uint8_t>(print[i])) {
            isPrint = false;
            break;
        }
    if (isPrint)
        return true;
    bool result = true;
    const char* question = std::strchr(url, '?');
    size_t working = std::strlen(url);
    if (question != nullptr) {
        if (question == url)
            result = false;
        else {
            working = static_cast<size_t>(question - url);
            out->AssignPrefix(url, static_cast<int32_t>(working));
        }
    }
    for (size_t i = 0; i < working; ++i)
        if (url[i] == '#') {
            if (i == 0)
                return false;
            out->AssignPrefix(url, static_cast<int32_t>(i));
            break;
        }
    return result;
}

} // namespace Vesk
