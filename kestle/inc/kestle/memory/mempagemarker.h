#pragma once
// Process-wide access to the address map and the system page source.

#include "kestle/memory/allocatormap.h"

namespace Kestle {

class SystemPageSource;

namespace MemoryGlobals {
extern AllocatorMap* allocatorMap;
extern SystemPageSource* systemPageSource;
} // namespace MemoryGlobals

inline AllocatorMap* GetAllocatorMap() { return MemoryGlobals::allocatorMap; }
inline SystemPageSource* GetSystemPageSource() { return MemoryGlobals::systemPageSource; }

// The allocator that owns the block; null for a null pointer or a block that no
// registered allocator owns.
inline Allocator* FindAllocator(const void* pointer) { return MemoryGlobals::allocatorMap->FindAllocator(pointer); }

} // namespace Kestle
