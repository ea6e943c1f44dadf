#include "kestle/containers/countedobject.h"

#include "kestle/memory/memalloc.h"

namespace Kestle {

void CountedObject::DeleteSelf() {
    // The block starts at the most-derived object, not necessarily at this base.
    void* block = dynamic_cast<void*>(this);
    Allocator* owner = FindAllocator(block);
    this->~CountedObject();
    System::Memory::FreeObjectStorage(block, owner);
}

} // namespace Kestle
