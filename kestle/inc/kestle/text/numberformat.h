#pragma once
// Number formatters under the format engine. Each writes into a caller's
// buffer of capacity characters, truncating to capacity - 1 and a NUL (nothing
// at all for capacity 0), and returns the destination. Digits are '0'-'9' then
// 'a'-'z'; the radix is taken as 8 bits and must be 2 to 36 (any other radix
// is read as 10). The 8-bit forms produce at most 63 characters, sign
// included (keeping the lowest-order ones); the 16-bit forms up to 64 digits
// and the sign. The most negative value of each signed type prints in full.

#include <cstdint>

namespace Kestle {

char* FormatByte(uint32_t value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatByte(uint32_t value, char* destination, uint32_t capacity);
char* FormatUnsigned(uint32_t value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatUnsigned(uint32_t value, char* destination, uint32_t capacity);
char* FormatUnsigned64(uint64_t value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatUnsigned64(uint64_t value, char* destination, uint32_t capacity);
char* FormatInteger(int32_t value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatInteger(int32_t value, char* destination, uint32_t capacity);
// long is 64-bit here, as the engine's 'l' length reads it.
char* FormatLong(long value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatLong(long value, char* destination, uint32_t capacity);
char* FormatInteger64(int64_t value, char* destination, uint32_t capacity, uint32_t radix);
char* FormatInteger64(int64_t value, char* destination, uint32_t capacity);

char16_t* FormatByteWide(uint32_t value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatByteWide(uint32_t value, char16_t* destination, uint32_t capacity);
char16_t* FormatUnsignedWide(uint32_t value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatUnsignedWide(uint32_t value, char16_t* destination, uint32_t capacity);
char16_t* FormatUnsigned64Wide(uint64_t value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatUnsigned64Wide(uint64_t value, char16_t* destination, uint32_t capacity);
char16_t* FormatIntegerWide(int32_t value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatIntegerWide(int32_t value, char16_t* destination, uint32_t capacity);
char16_t* FormatLongWide(long value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatLongWide(long value, char16_t* destination, uint32_t capacity);
char16_t* FormatInteger64Wide(int64_t value, char16_t* destination, uint32_t capacity, uint32_t radix);
char16_t* FormatInteger64Wide(int64_t value, char16_t* destination, uint32_t capacity);

// Fixed-point text, truncated (not rounded) after precision fraction digits,
// trailing zeros trimmed to one fraction digit; "nan", "inf" and "toobig"
// (magnitude above 1e64). Precisions above 64 count as 64. When the text does
// not fit, it stops after the sign (empty or "-"). Returns the first digit
// after any sign (for the special words: just past their NUL).
char* FormatDouble(double value, char* destination, uint32_t capacity, int32_t precision);
char16_t* FormatDoubleWide(double value, char16_t* destination, uint32_t capacity, int32_t precision);

// Size of the element-format buffer that BuildElementFormat fills.
constexpr uint32_t ElementFormatCapacity = 128;

// count copies of "%<width>.<precision>f" (or 'g' when !isFloat), separated by
// one space; width and precision keep only their low 8 bits. Cut at 127
// characters; count 0 leaves the text empty.
void BuildElementFormat(char* destination, int32_t width, int32_t precision, uint32_t count, bool isFloat);
void BuildElementFormatWide(char16_t* destination, int32_t width, int32_t precision, uint32_t count,
                            bool isFloat);

} // namespace Kestle
