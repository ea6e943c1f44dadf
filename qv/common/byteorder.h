#pragma once
// Byte-order swaps for the big-endian numbers of launcher messages.

#include <cstdint>

namespace qv::common {

inline uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

// The host is little-endian.
inline uint16_t ToBigEndian16(uint16_t v) { return Swap16(v); }
inline uint32_t ToBigEndian32(uint32_t v) { return Swap32(v); }
inline uint64_t ToBigEndian64(uint64_t v) { return Swap64(v); }
inline uint16_t FromBigEndian16(uint16_t v) { return Swap16(v); }

} // namespace qv::common
