#include "ostrel/core/stringstream.h"

#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {
constexpr int kGrowLine = 112;
}

StringStream::StringStream()
    : m_start(m_inline), m_capacity(kInlineSize), m_write(m_inline), m_hex(false), m_prefix(true), m_words(true) {
    m_inline[0] = '\0';
}

StringStream::~StringStream() {
    if (m_start != m_inline)
        String::FreeBlock(m_start);
}

void StringStream::Reset() {
    if (m_start != m_inline)
        String::FreeBlock(m_start);
    m_start = m_write = m_inline;
    m_capacity = kInlineSize;
    m_inline[0] = '\0';
}

bool StringStream::Grow(uint64_t extra) {
    const uint64_t needed = static_cast<uint64_t>(GetLength()) + extra;
    if (needed <= m_capacity)
        return true;
    uint64_t capacity = m_capacity;
    while (capacity < needed)
        capacity += capacity / 2;
    if (capacity > UINT32_MAX - 8)
        return false;
    auto* grown = static_cast<char*>(String::AllocateBlock(static_cast<uint32_t>(capacity), 1, "StringStream", kGrowLine));
    if (grown == nullptr)
        return false;
    const uint32_t length = GetLength();
    std::memcpy(grown, m_start, length + 1);
    if (m_start != m_inline)
        String::FreeBlock(m_start);
    m_start = grown;
    m_write = grown + length;
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

void StringStream::AppendBytes(const char* text, uint32_t length) {
    if (!Grow(static_cast<uint64_t>(length) + 1))
        return;
    std::memcpy(m_write, text, length);
    m_write += length;
    *m_write = '\0';
}

// Digits written by hand give the same text as "%u" / "%x" (and the "I64" forms) without
// a trip through the formatter.
void StringStream::AppendUnsigned(uint64_t value, bool hex, bool prefix) {
    if (!Grow(kNumberRoom))
        return;
    char digits[24];
    int n = 0;
    if (hex) {
        static const char kHex[] = "0123456789abcdef";
        do {
            digits[n++] = kHex[value & 15];
            value >>= 4;
        } while (value != 0);
    } else {
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    char* out = m_write;
    if (prefix) {
        *out++ = '0';
        *out++ = 'x';
    }
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    m_write = out;
}

StringStream& StringStream::operator<<(const char* text) {
    if (text == nullptr)
        text = "(null)";
    AppendBytes(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
}

StringStream& StringStream::operator<<(const String& text) { return *this << text.CStr(); }

StringStream& StringStream::operator<<(const StringStream& other) {
    if (&other == this) {
        const uint32_t length = GetLength();
        if (Grow(static_cast<uint64_t>(length) + 1)) {
            std::memcpy(m_write, m_start, length);
            m_write += length;
            *m_write = '\0';
        }
        return *this;
    }
    AppendBytes(other.m_start, other.GetLength());
    return *this;
}

StringStream& StringStream::NewLine() { return *this << "\n"; }

StringStream& StringStream::operator<<(uint32_t value) {
    AppendUnsigned(value, m_hex, m_hex && m_prefix);
    return *this;
}

StringStream& StringStream::operator<<(int32_t value) {
    if (m_hex) {
        AppendUnsigned(static_cast<uint32_t>(value), true, m_prefix);
    } else if (value < 0) {
        AppendBytes("-", 1);
        AppendUnsigned(static_cast<uint64_t>(-static_cast<int64_t>(value)), false, false);
    } else {
        AppendUnsigned(static_cast<uint32_t>(value), false, false);
    }
    return *this;
}

StringStream& StringStream::operator<<(uint8_t value) { return *this << static_cast<uint32_t>(value); }

StringStream& StringStream::operator<<(uint64_t value) {
    AppendUnsigned(value, m_hex, m_hex && m_prefix);
    return *this;
}

StringStream& StringStream::operator<<(int64_t value) {
    if (m_hex) {
        AppendUnsigned(static_cast<uint64_t>(value), true, m_prefix);
    } else if (value < 0) {
        AppendBytes("-", 1);
        AppendUnsigned(0 - static_cast<uint64_t>(value), false, false);
    } else {
        AppendUnsigned(static_cast<uint64_t>(value), false, false);
    }
    return *this;
}

// Pointers keep all 64 bits and are always hexadecimal.
StringStream& StringStream::operator<<(const void* pointer) {
    AppendUnsigned(reinterpret_cast<uintptr_t>(pointer), true, m_prefix);
    return *this;
}

StringStream& StringStream::operator<<(double value) {
    if (!Grow(kNumberRoom))
        return *this;
    char scratch[kNumberRoom];
    int n = std::snprintf(scratch, sizeof scratch, "%f", value);
    if (n < 0)
        return *this;
    if (n >= static_cast<int>(sizeof scratch))
        n = sizeof scratch - 1;
    AppendBytes(scratch, static_cast<uint32_t>(n));
    return *this;
}

StringStream& StringStream::operator<<(float value) { return *this << static_cast<double>(value); }

StringStream& StringStream::operator<<(bool value) {
    if (m_words)
        return *this << (value ? "true" : "false");
    return *this << static_cast<uint32_t>(value ? 1 : 0);
}

StringStream& StringStream::operator<<(const Time& value) {
    AppendUnsigned(value.GetValue(), m_hex, m_hex && m_prefix);
    return *this;
}

} // namespace Ostrel
