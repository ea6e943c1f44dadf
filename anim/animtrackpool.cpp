#include "anim/animtrackpool.h"

namespace {

// The block ships empty until the animation content tools write one; its size
// is fixed.
alignas(16) const uint8_t kBlock[AnimTrackPool::kBlockSize] = {};
const uint32_t kStoredSize = AnimTrackPool::kBlockSize;

} // namespace

namespace AnimTrackPool {

const uint8_t* GetBase() { return kBlock; }

uint32_t GetSize() { return kStoredSize; }

const uint8_t* FromOffset(uint32_t offset) {
    // Integer arithmetic: the result may lie outside the block for bad offsets.
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(kBlock) + offset - 1);
}

bool Contains(const void* pointer) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t base = reinterpret_cast<uintptr_t>(kBlock);
    return address >= base && address - base < kStoredSize;
}

} // namespace AnimTrackPool
