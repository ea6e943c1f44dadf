#pragma once
// The framework and the engine allocators for programs without the engine's system
// start-up (tests, benchmarks, tools).
//
// BootstrapStart starts the framework (Kestle::StartUp: memory hook, page source,
// address map, thread contexts, error state, the framework's default heap) and
// builds the engine allocators in mode 0 (the engine default heap is the
// framework's own). BootstrapStop releases them and shuts the framework down.
// Nested starts only count; the last stop tears down.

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
