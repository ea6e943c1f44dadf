#include "kestle/containers/ringqueue.h"

#include <cstdlib>

namespace Kestle {

void* RingQueueAllocateSlots(size_t bytes) {
    if (bytes == 0)
        return nullptr;
    return std::malloc(bytes);
}

void RingQueueFreeSlots(void* slots) {
    std::free(slots);
}

} // namespace Kestle
