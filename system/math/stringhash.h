#pragma once
// Two non-CRC string hashes: SuperFast keys the asynchronous file device's pending
// requests by path; Lookup2 is kept for tools.

#include <cstddef>
#include <cstdint>

namespace StringHash {

// Paul Hsieh's SuperFastHash in its first published form, bytes read unsigned. No null
// guard: a length of 0 gives 0 without reading.
uint32_t SuperFast(const void* data, size_t length);
uint32_t SuperFastString(const char* text);

// Bob Jenkins' lookup2 (1996) with initial value 0, little-endian words.
uint32_t Lookup2(const void* data, size_t length);

} // namespace StringHash
