#pragma once
// The system layer's own text formatting, in 8-bit and UTF-16 forms with one
// grammar: a printf-style formatter that also prints float vectors and matrices,
// number-to-text conversions in any radix, bounded copies and appends, upper-case
// mapping and byte sizes in units of 1024. Output is cut at the capacity, never
// overrun; the formatter answers the length the whole output would have.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Vesk {

// Width and precision beyond this are cut to it (the output is cut anyway).
constexpr int32_t kMaxFieldWidth = 1 << 20;

int32_t FormatText(char* buffer, size_t capacity, const char* format, ...);
int32_t FormatTextV(char* buffer, size_t capacity, const char* format, va_list args);
int32_t FormatWideText(char16_t* buffer, size_t capacity, const char16_t* format, ...);
int32_t FormatWideTextV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);

// Conversions: digits '0'-'9' then 'a'-'z'; a radix outside 2-36 gives empty text.
char* ByteToText(uint32_t value, char* buffer, size_t capacity, uint8_t radix = 10);
char* UnsignedToText(uint32_t value, char* buffer, size_t capacity, uint8_t radix = 10);
char* Unsigned64ToText(uint64_t value, char* buffer, size_t capacity, uint8_t radix = 10);
char* SignedToText(int32_t value, char* buffer, size_t capacity, uint8_t radix = 10);
char* Signed64ToText(int64_t value, char* buffer, size_t capacity, uint8_t radix = 10);
char* DoubleToFixedText(double value, char* buffer, size_t capacity, int32_t precision);
char16_t* ByteToText(uint32_t value, char16_t* buffer, size_t capacity, uint8_t radix = 10);
char16_t* UnsignedToText(uint32_t value, char16_t* buffer, size_t capacity, uint8_t radix = 10);
char16_t* Unsigned64ToText(uint64_t value, char16_t* buffer, size_t capacity, uint8_t radix = 10);
char16_t* SignedToText(int32_t value, char16_t* buffer, size_t capacity, uint8_t radix = 10);
char16_t* Signed64ToText(int64_t value, char16_t* buffer, size_t capacity, uint8_t radix = 10);
char16_t* DoubleToFixedText(double value, char16_t* buffer, size_t capacity, int32_t precision);

size_t CopyText(char* destination, const char* source, size_t count, size_t capacity);
size_t CopyText(char16_t* destination, const char16_t* source, size_t count, size_t capacity);
size_t CopyTextAll(char* destination, const char* source, size_t capacity);
size_t CopyTextAll(char16_t* destination, const char16_t* source, size_t capacity);
size_t AppendText(char* destination, const char* source, size_t count, size_t capacity);
size_t AppendText(char16_t* destination, const char16_t* source, size_t count, size_t capacity);

char UppercaseChar(char c);
char16_t UppercaseChar(char16_t c);
size_t UppercaseCopy(char* destination, const char* source);
size_t UppercaseCopy(char16_t* destination, const char16_t* source);
size_t UppercaseInPlace(char* text);
size_t UppercaseInPlace(char16_t* text);

// For c = 0 the 8-bit form answers the terminator's address, the UTF-16 form null.
const char* FindChar(const char* text, char c);
const char16_t* FindChar(const char16_t* text, char16_t c);
const uint8_t* FindDifferentByte(const uint8_t* start, uint8_t value, size_t length);
const uint8_t* FindDifferentByteBackward(const uint8_t* start, uint8_t value, size_t length);

// count copies of "%W.Pf" (or "%W.Pg"), W and P the low 8 bits, separated by spaces.
char* BuildComponentFormat(char buffer[128], int32_t width, int32_t precision, int32_t count, bool floatFlag);

char* FormatByteSize(char* buffer, size_t capacity, uint64_t size, const char* suffix, int32_t width);

} // namespace Vesk
