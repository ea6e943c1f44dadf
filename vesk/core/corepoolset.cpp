#include "vesk/core/corepoolset.h"

#include "vesk/system/playermemory.h"

namespace Vesk {

CorePoolSet::CorePoolSet(SmallObjectHeap* owner) : heap(owner) {
    if (heap == nullptr)
        return;
    slots[4] = heap->FindOrCreatePool("ScriptThread", kScriptThreadSize, 8);
    slots[5] = heap->FindOrCreatePool("SObject", kSObjectSize, 4);
}

BlockPool* CorePoolSet::PoolFor(size_t size) const {
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (kSlotSizes[i] == size)
            return slots[i];
    return nullptr;
}

BlockPool* CorePoolSet::PoolForObject(uint32_t slotSize, size_t objectSize) const {
    BlockPool* pool = PoolFor(slotSize);
    return pool != nullptr && objectSize <= pool->ElementSize() ? pool : nullptr;
}

void* CorePoolSet::Allocate(uint32_t slotSize, size_t objectSize) const {
    return PlayerMemory::Allocate(heap, PoolForObject(slotSize, objectSize), objectSize);
}

} // namespace Vesk
