#pragma once
// The C run time's printf for 16-bit text (the C library has none for char16_t).
// Numeric conversions follow the 8-bit printf exactly (they are formatted by it and
// widened); %s and %c take 16-bit text and a 16-bit unit, %S, %hs, %C and %hc take
// 8-bit ones (bytes widened as unsigned, 0xE9 is U+00E9); %ls and %lc are 16-bit.
// %n writes nothing.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Platform {

// Writes at most capacity - 1 units and a NUL (nothing for capacity 0). Returns the
// units the whole text needs, NUL excluded.
int32_t VFormat16(char16_t* destination, size_t capacity, const char16_t* format, va_list args);
int32_t Format16(char16_t* destination, size_t capacity, const char16_t* format, ...);

} // namespace Platform
