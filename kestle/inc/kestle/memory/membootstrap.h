#pragma once
// Memory set-up and teardown until the framework start-up takes them over; the
// start-up will replace the body of these functions, not their callers.
//
// BootstrapStart builds, in this order: the system page source, the address map,
// the memory hook, the framework's default heap, then the engine allocators that
// SelectAllocator reads: the engine default heap (the framework's own heap), the
// sixteen small-block pools and the page allocator. BootstrapStop tears them down
// in reverse. Nested starts only count; the last stop tears down.

#include <cstddef>

namespace Kestle {
class Allocator;
class PageSource;
} // namespace Kestle

namespace System::Memory {

bool BootstrapStart();
void BootstrapStop();
bool IsBootstrapped();

// Builds the framework's default heap inside the given storage (the heap object
// lives in the framework's own storage, not in another allocator); null when it
// does not fit. DestroyFrameworkHeap runs its destructor.
constexpr size_t kFrameworkHeapStorage = 32768;
Kestle::Allocator* ConstructFrameworkHeap(void* storage, size_t storageSize, Kestle::PageSource* pageSource);
void DestroyFrameworkHeap(Kestle::Allocator* heap);

} // namespace System::Memory
