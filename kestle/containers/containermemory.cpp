#include "kestle/containers/containermemory.h"

#include <cstdlib>

namespace Kestle::ContainerMemory {

void* Allocate(size_t bytes, Allocator*) { return bytes ? std::malloc(bytes) : nullptr; }

void Free(void* block) { std::free(block); }

} // namespace Kestle::ContainerMemory
