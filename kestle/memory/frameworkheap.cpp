#include "kestle/memory/membootstrap.h"

#include "kestle/memory/dlheap283.h"

#include <new>

namespace System::Memory {

// The framework's default heap is a general heap 2.83 living in the framework's
// own storage.
Kestle::Allocator* ConstructFrameworkHeap(void* storage, size_t storageSize, Kestle::PageSource* pageSource) {
    if (storageSize < sizeof(Kestle::DLHeap283))
        return nullptr;
    return new (storage) Kestle::DLHeap283(pageSource);
}

void DestroyFrameworkHeap(Kestle::Allocator* heap) {
    if (heap)
        heap->Destroy(0);
}

} // namespace System::Memory
