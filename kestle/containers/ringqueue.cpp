#include "kestle/containers/ringqueue.h"

#include "kestle/memory/memalloc.h"

namespace Kestle {

void* RingQueueAllocateSlots(size_t bytes) {
    if (bytes == 0)
        return nullptr;
    return System::Memory::AllocateBlock(bytes);
}

void RingQueueFreeSlots(void* slots) {
    System::Memory::FreeBlock(slots);
}

} // namespace Kestle
