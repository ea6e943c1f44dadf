#pragma once
// The player's growable 8-bit text buffer, bound to the player's context whose
// allocator holds its buffer. No buffer and a buffer holding the empty text are two
// different empty strings. Failed allocations leave the string as each operation
// states; unbound strings do nothing.

#include <cstdint>

namespace Vesk {

class PlayerContext;

class ByteString {
public:
    ByteString() = default;
    ~ByteString() { Destroy(); }
    ByteString(const ByteString&) = delete;
    ByteString& operator=(const ByteString&) = delete;

    void Init(PlayerContext* owner, int32_t step);
    void InitWithCapacity(PlayerContext* owner, int32_t capacity, int32_t step);
    void InitFromText(PlayerContext* owner, const char* text, int32_t step);
    void InitCopy(const ByteString& other);
    void Destroy();
    static void FreeBuffer(PlayerContext* owner, char* buffer);

    ByteString& Assign(const char* text);
    void AssignPrefix(const char* text, int32_t n);
    void CopyFrom(const ByteString& other);
    void MoveFrom(ByteString& other);
    void Adopt(char* buffer, int32_t n);
    char* Detach(int32_t* lengthOut = nullptr);
    void Truncate(int32_t position);

    bool Equals(const ByteString& other) const;
    bool EqualsText(const char* text) const;

    bool Reserve(int32_t n);
    void AppendChar(uint8_t byte);
    ByteString& AppendText(const char* text);
    void AppendString(const ByteString& other) { AppendText(other.buffer); }
    void AppendTextN(const char* text, int32_t n);
    void AppendInt(int32_t value, int32_t radix);
    void AppendUnsigned(uint32_t value, int32_t radix);
    void AppendBytes3(uint8_t a, uint8_t b, uint8_t c);
    void AppendHexByte(uint8_t value);
    // Bytes first..last inclusive (last -1: the end) in a new string with mask 31;
    // no buffer when the range is empty or outside the text.
    void Substring(int32_t first, int32_t last, ByteString* out) const;

    const char* Text() const { return buffer; }
    bool HasBuffer() const { return buffer != nullptr; }

    char* buffer = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
    uint32_t growthMask = 0;
    PlayerContext* owner = nullptr;

private:
    bool Reallocate(int64_t newCapacity);
};

char HexDigitUpper(uint32_t v);
int32_t HexDigitValue(char c);
uint8_t ParseHexByte(const char* p);
const char* SkipPrefix(const char* text, const char* prefix);
bool TextEquals(const char* a, const char* b, bool caseSensitive);
// Optional '-', then digits up to the first other byte, wrapping in 32 bits.
int32_t ParseDecimalText(const char* text);
bool IsAsciiLetter(char c);
const char* FindText(const char* haystack, const char* needle);
bool IsHostOnlyUrl(const char* text);
bool IsMailtoUrl(const char* text);
bool StripUrlQuery(const char* url, ByteString* out);

} // namespace Vesk
