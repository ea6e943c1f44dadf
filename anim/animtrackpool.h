#pragma once
// The built-in block of pre-encoded animation tracks. A loaded animation may
// point straight into the block instead of holding a decoded copy; such tracks
// are never released. Each track in the block starts with its codec id.

#include <cstdint>

namespace AnimTrackPool {

// The block's size in bytes; stored data counts offsets against it.
constexpr uint32_t kBlockSize = 793779;

const uint8_t* GetBase();
uint32_t GetSize();
// base + offset - 1: offsets count from 1. Not range-checked: the offset comes
// from the animation data.
const uint8_t* FromOffset(uint32_t offset);
// base <= pointer < base + size.
bool Contains(const void* pointer);

} // namespace AnimTrackPool
