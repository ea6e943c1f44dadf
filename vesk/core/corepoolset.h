#pragma once
// The fixed-size pools with which a core allocates its timelines and display
// nodes. Only the two named pools exist; the other sizes use the heap's classes.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class BlockPool;
class SmallObjectHeap;

class CorePoolSet {
public:
    static constexpr uint32_t kSlotCount = 6;
    static constexpr uint32_t kSlotSizes[kSlotCount] = {72, 28, 12, 52, 352, 224};
    static constexpr uint32_t kScriptThreadSize = 352;
    static constexpr uint32_t kSObjectSize = 224;

    explicit CorePoolSet(SmallObjectHeap* heap);

    // The pool for blocks of exactly size bytes, or none.
    BlockPool* PoolFor(size_t size) const;
    // The pool for an object of objectSize bytes under the slot size: none when the
    // object does not fit the pool's blocks (the heap serves it then).
    BlockPool* PoolForObject(uint32_t slotSize, size_t objectSize) const;
    void* Allocate(uint32_t slotSize, size_t objectSize) const;

    BlockPool* slots[kSlotCount] = {};
    SmallObjectHeap* heap;
};

} // namespace Vesk
