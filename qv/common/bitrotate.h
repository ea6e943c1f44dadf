#pragma once
// The left rotation of a 32-bit word that the digests share.

#include <cstdint>

namespace qv::common {

inline uint32_t Rotate(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

} // namespace qv::common
