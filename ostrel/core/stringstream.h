#pragma once
// The text builder of every log, trace and description line. It starts in a 256-byte
// inline buffer, so a typical line costs no allocation, and grows by half.

#include <cstdint>

namespace Ostrel {

class String;
class Time;

class StringStream {
public:
    static constexpr uint32_t kInlineSize = 256;
    // Every number is formatted with at most this many characters.
    static constexpr uint32_t kNumberRoom = 32;

    StringStream();
    ~StringStream();
    StringStream(const StringStream&) = delete;
    StringStream& operator=(const StringStream&) = delete;

    StringStream& operator<<(const char* text);
    StringStream& operator<<(const String& text);
    StringStream& operator<<(const StringStream& other);
    StringStream& operator<<(uint32_t value);
    StringStream& operator<<(int32_t value);
    StringStream& operator<<(uint8_t value);
    StringStream& operator<<(uint64_t value);
    StringStream& operator<<(int64_t value);
    StringStream& operator<<(const void* pointer);
    StringStream& operator<<(double value);
    StringStream& operator<<(float value);
    StringStream& operator<<(bool value);
    StringStream& operator<<(const Time& value);
    StringStream& NewLine();

    StringStream& HexOn() { m_hex = true; return *this; }
    StringStream& HexOff() { m_hex = false; return *this; }
    StringStream& PrefixOn() { m_prefix = true; return *this; }
    StringStream& PrefixOff() { m_prefix = false; return *this; }
    StringStream& WordsOn() { m_words = true; return *this; }
    StringStream& WordsOff() { m_words = false; return *this; }

    void Reset();
    const char* CStr() const { return m_start; }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_write - m_start); }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    // Makes room for extra bytes after the text; false when memory ran out.
    bool Grow(uint64_t extra);
    void AppendBytes(const char* text, uint32_t length);
    void AppendUnsigned(uint64_t value, bool hex, bool prefix);

    char* m_start;
    uint32_t m_capacity;
    char* m_write;
    char m_inline[kInlineSize];
    bool m_hex;
    bool m_prefix;
    bool m_words;
};

} // namespace Ostrel
