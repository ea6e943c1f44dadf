#include "kestle/memory/membootstrap.h"

#include "kestle/memory/allocatormap.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/freepagepool.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/pageallocator.h"
#include "kestle/memory/systempagesource.h"

#include <new>

namespace System::Memory {

namespace {

// The framework's memory objects live in this storage between start and stop;
// they are built and destroyed explicitly, never by static constructors.
struct FrameworkMemory {
    alignas(Kestle::SystemPageSource) unsigned char pageSource[sizeof(Kestle::SystemPageSource)];
    alignas(Kestle::AllocatorMap) unsigned char map[sizeof(Kestle::AllocatorMap)];
    alignas(Kestle::MemoryHook) unsigned char hook[sizeof(Kestle::MemoryHook)];
    alignas(64) unsigned char heap[kFrameworkHeapStorage];
};

alignas(64) unsigned char g_storage[sizeof(FrameworkMemory)];
int g_starts = 0;

FrameworkMemory& Storage() { return *reinterpret_cast<FrameworkMemory*>(g_storage); }

} // namespace

bool BootstrapStart() {
    if (g_starts++ > 0)
        return true;
    FrameworkMemory& m = Storage();
    auto* source = new (m.pageSource) Kestle::SystemPageSource();
    Kestle::MemoryGlobals::systemPageSource = source;
    auto* map = new (m.map) Kestle::AllocatorMap(source);
    Kestle::MemoryGlobals::allocatorMap = map;
    new (m.hook) Kestle::MemoryHook();
    Kestle::Allocator* heap = map->IsValid() ? ConstructFrameworkHeap(m.heap, sizeof(m.heap), source) : nullptr;
    Kestle::MemoryGlobals::defaultAllocator = heap;
    if (!heap) {
        g_starts = 1;
        BootstrapStop();
        return false;
    }
    Allocators::Create(kDefaultHeapFramework);
    Kestle::GetMemoryInterface()->Marker("KestleStartUp-End");
    return true;
}

void BootstrapStop() {
    if (g_starts == 0 || --g_starts > 0)
        return;
    FrameworkMemory& m = Storage();
    if (Kestle::MemoryHook* hook = Kestle::GetMemoryHook())
        hook->Active()->Marker("KestleShutdown");
    ReleaseAllocators();
    DestroyFrameworkHeap(Kestle::MemoryGlobals::defaultAllocator);
    Kestle::MemoryGlobals::defaultAllocator = nullptr;
    reinterpret_cast<Kestle::AllocatorMap*>(m.map)->~AllocatorMap();
    Kestle::MemoryGlobals::allocatorMap = nullptr;
    reinterpret_cast<Kestle::SystemPageSource*>(m.pageSource)->~SystemPageSource();
    Kestle::MemoryGlobals::systemPageSource = nullptr;
    reinterpret_cast<Kestle::MemoryHook*>(m.hook)->~MemoryHook();
}

bool IsBootstrapped() { return g_starts > 0; }

} // namespace System::Memory
