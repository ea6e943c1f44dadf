#pragma once
// The framework's default allocator (its own general heap). Framework objects that
// keep an allocator member store this one when they are given null.

namespace Kestle {

class Allocator;

namespace MemoryGlobals {
extern Allocator* defaultAllocator;
} // namespace MemoryGlobals

inline Allocator* GetDefaultAllocator() { return MemoryGlobals::defaultAllocator; }

} // namespace Kestle
