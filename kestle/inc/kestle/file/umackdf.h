#pragma once
// The message hash's key-derivation constant. Both ends of the tool link
// derive their hash keys with it, so it changes only together with the peer.

#include <cstdint>

namespace Kestle {

constexpr uint32_t UMacKdfMultiplier = 0x9E3779B1u;
constexpr uint32_t UMacKdfOffset = 0x6B6D6163u;

// Every 32-bit word of the first derivation block holds this value (stored
// little-endian) before its last byte is set to 1.
constexpr uint32_t UMacKdfWord(uint32_t index) { return index * UMacKdfMultiplier + UMacKdfOffset; }

} // namespace Kestle
