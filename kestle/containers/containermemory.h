#pragma once
// The one place where the containers and streams take and return raw blocks.

#include <cstddef>

namespace Kestle {
class Allocator;

namespace ContainerMemory {

// A raw block of the given size from the allocator chosen for the size and the
// hint (null hint: the engine default heap); null on failure or for size 0.
void* Allocate(size_t bytes, Allocator* hint);
// Returns a block to the allocator that owns it; null does nothing.
void Free(void* block);

} // namespace ContainerMemory
} // namespace Kestle
