#pragma once
// Small integer routines: bit sets over 32-bit words, alignment tests, minimum and
// maximum, bit counts and the integer base-2 logarithm. They keep no state.

#include <cstdint>

namespace Kestle {

namespace BitSet {

inline void Set(uint32_t* words, uint32_t index) { words[index / 32] |= 1u << (index % 32); }
inline void Clear(uint32_t* words, uint32_t index) { words[index / 32] &= ~(1u << (index % 32)); }
inline bool Test(const uint32_t* words, uint32_t index) { return (words[index / 32] >> (index % 32)) & 1u; }

// Index (0-31) of the lowest clear bit of the first word; -1 when all are set.
inline int32_t FirstClear(const uint32_t* words) {
    const uint32_t inverted = ~words[0];
    return inverted ? __builtin_ctz(inverted) : -1;
}

} // namespace BitSet

inline bool IsAligned(uint32_t value, uint32_t power) { return (value & (power - 1)) == 0; }
inline bool IsAligned64(uint64_t value, uint64_t power) { return (value & (power - 1)) == 0; }

// On equality the second argument is the result.
inline uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
inline uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline uint64_t Min64(uint64_t a, uint64_t b) { return a < b ? a : b; }

inline uint32_t BitCount(uint32_t value) {
    uint32_t n = 0;
    for (; value; value &= value - 1)
        ++n;
    return n;
}

// The number of halvings that bring the value down to at most 1 (0 for 0 and 1).
inline uint32_t Log2Floor(uint32_t value) { return value > 1 ? 31u - __builtin_clz(value) : 0u; }
inline uint32_t Log2Floor(int32_t value) { return value > 1 ? Log2Floor(static_cast<uint32_t>(value)) : 0u; }

inline bool IsNegative(int32_t value) { return value < 0; }
inline bool IsNegative(int64_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value) >> 32) < 0; }

template <typename T>
inline T Difference(T a, T b) { return b - a; }

// 1 when the pairs (a, g) and (c, e) are ordered in opposite directions.
inline uint32_t OppositeOrder64(uint64_t a, uint64_t g, uint64_t c, uint64_t e) {
    return ((a > g && c < e) || (a < g && c > e)) ? 1u : 0u;
}

} // namespace Kestle
