#pragma once
// The framework's printf-style engine, in an 8-bit and a 16-bit twin.
//
// Differences from C printf: no exponent forms (f, F, g and G all give
// truncated fixed-point text, default precision 6 for f/F and 8 for g/G);
// '0' zero-pads integers even with a precision; 'l' reads a long (64 bits),
// 'll' 64 bits, 'h' changes nothing; %p prints a uintptr_t in at least 8
// upper-case hex digits; unknown conversions print their letter; and
// %v2f..%v4d, %qf/%qd and %m22f..%m44d print float (f) or double (d) vectors,
// quaternions and matrices (column by column of row-major storage) from one
// pointer argument.
//
// The result is the count of characters the whole output needs (NUL
// excluded); at most capacity - 1 are stored and then a NUL (nothing for
// capacity 0). Compare the result with the capacity to detect truncation.

#include <cstdarg>
#include <cstdint>

namespace Kestle {

int32_t VFormat(char* destination, uint32_t capacity, const char* format, va_list args);
int32_t VFormatWide(char16_t* destination, uint32_t capacity, const char16_t* format, va_list args);
int32_t Format(char* destination, uint32_t capacity, const char* format, ...);
int32_t FormatWide(char16_t* destination, uint32_t capacity, const char16_t* format, ...);

} // namespace Kestle
