#include "kestle/containers/containermemory.h"

#include "kestle/memory/memalloc.h"

namespace Kestle::ContainerMemory {

void* Allocate(size_t bytes, Allocator* hint) {
    return bytes ? System::Memory::AllocateBlock(bytes, hint) : nullptr;
}

void Free(void* block) { System::Memory::FreeBlock(block); }

} // namespace Kestle::ContainerMemory
