#include "kestle/memory/membootstrap.h"

#include "kestle/memory/pageallocator.h"

#include <new>

namespace System::Memory {

// Until the general heap exists, the page allocator stands in for the framework's
// default heap: every request it serves is correct, only page-rounded.
Kestle::Allocator* ConstructFrameworkHeap(void* storage, size_t storageSize, Kestle::PageSource* pageSource) {
    if (storageSize < sizeof(Kestle::PageAllocator))
        return nullptr;
    return new (storage) Kestle::PageAllocator(pageSource);
}

void DestroyFrameworkHeap(Kestle::Allocator* heap) {
    if (heap)
        heap->Destroy(0);
}

} // namespace System::Memory
