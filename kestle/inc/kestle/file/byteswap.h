#pragma once
// Byte swapping for data stored in the other byte order.

#include <cstdint>

namespace Kestle {

// Reverses the bytes of each of count x count2 elements in place for element sizes
// 2, 4 and 8; any other size changes nothing.
void SwapBytes(void* data, uint32_t elementSize, uint32_t count, uint32_t count2);

// Swaps a record in place by a layout: byte pairs (count, kind) ended by a pair with
// count 0. Kind 0 opens a group (the pairs up to its own ending pair) applied count
// times; 1 skips count bytes; 2, 4 and 8 swap count values of that many bytes. A pair
// of any other kind stops the walk. Returns the bytes of the record walked.
uint32_t SwapLayout(void* record, const uint8_t* layout);

void Swap16(uint16_t* value);
// Both return the swapped value (the 64-bit form its new second 32-bit word).
uint32_t Swap32(uint32_t* value);
uint32_t Swap64(uint64_t* value);

} // namespace Kestle
