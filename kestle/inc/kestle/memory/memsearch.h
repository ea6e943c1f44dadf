#pragma once
// Memory scans and address checks.

#include <cstddef>
#include <cstdint>

namespace Kestle {

// First (last) byte of [start, start + length) that differs from value, or null
// when all are equal or length is 0.
const void* FindFirstByteNotEqual(const void* start, uint8_t value, size_t length);
const void* FindLastByteNotEqual(const void* start, uint8_t value, size_t length);

// First position p = start + k * step (k >= 0, p + 4 <= end) whose 32-bit value
// equals value; null when none.
const void* FindValue32(const void* start, size_t length, uint32_t value, size_t step);
// First byte position whose 32-bit value lies in [low, high]; null when none.
const void* FindValue32InRange(const void* start, size_t length, uint32_t low, uint32_t high);
// First address that is a multiple of step where the pattern starts; patterns at
// other positions are not reported.
const void* FindPattern(const void* start, size_t length, const void* pattern, size_t patternLength, size_t step);

// True unless the whole range lies in one committed, readable (writable) region.
bool IsBadReadRange(const void* address, size_t length);
bool IsBadWriteRange(const void* address, size_t length);

} // namespace Kestle
