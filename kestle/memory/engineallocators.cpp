#include "kestle/memory/engineallocators.h"
#include "kestle/memory/profiler.h"

#include "kestle/containers/smallarray.h"
#include "kestle/memory/dlheap272.h"
#include "kestle/memory/dlheap283.h"
#include "kestle/memory/freepagepool.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/pageallocator.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/thread/threadlocal.h"

#include <atomic>
#include <new>

namespace System::Memory {

Kestle::FreePagePool* JudyPool = nullptr;

namespace {

using UserPoolList = ::SmallArray<Kestle::FreePagePool*>;

// Set-up state, written on the main thread at start-up and shutdown only.
struct SetUp {
    Kestle::PageSource* poolPageSource = nullptr;
    Kestle::PageSource* heapPageSource = nullptr;
    uint32_t interfaceOverhead = 0;
    UserPoolList* userPools = nullptr;
    alignas(UserPoolList) unsigned char userPoolStorage[sizeof(UserPoolList)];
    uint8_t loadInProgress = 0;
    uint8_t reserveInUse = 0;
};
SetUp g_setUp;
std::atomic<uint32_t> g_profilingMode{0};

Kestle::Allocator* NewHeap283(Kestle::PageSource* source) {
    return new (Kestle::GetDefaultAllocator()) Kestle::DLHeap283(source);
}

void DestroyAllocator(Kestle::Allocator*& allocator) {
    if (allocator)
        allocator->Destroy(Kestle::Allocator::kDestroyFree);
    allocator = nullptr;
}

} // namespace

void Allocators::Create(uint32_t mode) {
    System::Profiler::Scope scope("::System::Memory::Allocators");
    Kestle::PageSource* frameworkSource = Kestle::GetSystemPageSource();
    g_setUp.poolPageSource = frameworkSource;
    g_setUp.heapPageSource = frameworkSource;
    g_setUp.interfaceOverhead = static_cast<uint32_t>(Kestle::GetMemoryInterface()->GetOverhead(4));

    if (mode == kDefaultHeapFramework)
        DefaultHeap = Kestle::GetDefaultAllocator();
    else if (mode == kDefaultHeap283)
        DefaultHeap = NewHeap283(g_setUp.heapPageSource);
    else
        DefaultHeap = new (Kestle::GetDefaultAllocator()) Kestle::DLHeap272(g_setUp.heapPageSource);

    {
        System::Profiler::Scope pools("DefaultPool");
        for (uint32_t i = 0; i < kSmallPoolCount; ++i) {
            const size_t size = 4 * (i + 1);
            SmallPools[i] = new (DefaultHeap)
                Kestle::FreePagePool(size + g_setUp.interfaceOverhead, DefaultAlignment(size), g_setUp.poolPageSource);
        }
    }

    DirectHeap = NewHeap283(frameworkSource);
    LargeBlockHeap = NewHeap283(frameworkSource);
    ObjectHeap = NewHeap283(g_setUp.heapPageSource);
    ReserveHeap = NewHeap283(g_setUp.heapPageSource);
    LoadHeap = NewHeap283(g_setUp.heapPageSource);
    PageAllocator = new (Kestle::GetDefaultAllocator()) Kestle::PageAllocator(g_setUp.heapPageSource);
}

Kestle::FreePagePool* Allocators::UserPoolAllocator(size_t size, size_t alignment, const char*) {
    System::Profiler::Scope scope("::System::Memory::Allocators::UserPoolAllocator");
    if (alignment == kDefaultAlignment)
        alignment = DefaultAlignment(size);
    Kestle::PageSource* source = g_setUp.poolPageSource ? g_setUp.poolPageSource : Kestle::GetSystemPageSource();
    auto* pool = new (DefaultHeap) Kestle::FreePagePool(size + g_setUp.interfaceOverhead, alignment, source);
    if (!g_setUp.userPools)
        g_setUp.userPools = new (g_setUp.userPoolStorage) UserPoolList();
    g_setUp.userPools->PushBack(pool, DefaultHeap);
    return pool;
}

uint32_t Allocators::GetUserPoolCount() { return g_setUp.userPools ? g_setUp.userPools->GetSize() : 0; }

Kestle::FreePagePool* Allocators::GetUserPool(uint32_t index) {
    return index < GetUserPoolCount() ? (*g_setUp.userPools)[index] : nullptr;
}

uint32_t Allocators::GetInterfaceOverhead() { return g_setUp.interfaceOverhead; }

void CreateJudyPool() {
    ThreadLocal::Reserve(kJudyAllocatorWord, nullptr);
    JudyPool = Allocators::UserPoolAllocator(kJudyNodeWords * kJudyWordSize, kJudyWordSize, "Judy");
}

Kestle::Allocator* SetThreadJudyAllocator(Kestle::Allocator* allocator) {
    ThreadLocal::Set(kJudyAllocatorWord, reinterpret_cast<uintptr_t>(allocator));
    return allocator;
}

void ResetThreadJudyAllocator() { ThreadLocal::Set(kJudyAllocatorWord, 0); }

Kestle::Allocator* GetThreadJudyAllocator() {
    return reinterpret_cast<Kestle::Allocator*>(ThreadLocal::Get(kJudyAllocatorWord));
}

void BeginLoad() { g_setUp.loadInProgress = 1; }

void EndLoad() {
    if (LoadHeap)
        LoadHeap->Trim();
    g_setUp.loadInProgress = 0;
}

bool IsLoadInProgress() { return g_setUp.loadInProgress != 0; }

void BeginReserveUse() { g_setUp.reserveInUse = 1; }

void EndReserveUse() {
    if (ReserveHeap)
        ReserveHeap->Trim();
    g_setUp.reserveInUse = 0;
}

Kestle::Allocator* GetLoadHeap() { return LoadHeap; }
Kestle::Allocator* GetDirectHeap() { return DirectHeap; }

void DestroyPools() {
    if (UserPoolList* list = g_setUp.userPools) {
        for (uint32_t i = 0; i < list->GetSize(); ++i) {
            if (Kestle::FreePagePool* pool = (*list)[i])
                pool->Destroy(Kestle::Allocator::kDestroyFree);
        }
        list->~UserPoolList();
        g_setUp.userPools = nullptr;
    }
    JudyPool = nullptr;
    for (Kestle::Allocator*& pool : SmallPools)
        DestroyAllocator(pool);
}

void ReleaseAllocators() {
    DestroyPools();
    DestroyAllocator(DirectHeap);
    DestroyAllocator(LargeBlockHeap);
    DestroyAllocator(ObjectHeap);
    DestroyAllocator(ReserveHeap);
    DestroyAllocator(LoadHeap);
    DestroyAllocator(PageAllocator);
    if (DefaultHeap && DefaultHeap != Kestle::GetDefaultAllocator())
        DefaultHeap->Destroy(Kestle::Allocator::kDestroyFree);
    DefaultHeap = nullptr;
    g_setUp.poolPageSource = nullptr;
    g_setUp.heapPageSource = nullptr;
}

void SetProfilingMode(uint32_t mode) { g_profilingMode.store(mode); }
uint32_t GetProfilingMode() { return g_profilingMode.load(); }

} // namespace System::Memory

// The memory hooks of the Judy library. Defined here, beside the set-up that every
// framework program links, they take the place of the library's own (it calls them
// through the dynamic linker), so Judy arrays take their nodes from the engine's
// allocators.
namespace {

using Word = unsigned long; // the library's word: 8 bytes

uintptr_t AllocateJudyWords(Word words) {
    using namespace System::Memory;
    if (words == 0 || !Kestle::GetMemoryHook())
        return 0;
    Kestle::Allocator* preferred = GetThreadJudyAllocator();
    if (!preferred)
        preferred = DefaultHeap;
    if (preferred == DefaultHeap && words == kJudyNodeWords && JudyPool)
        preferred = JudyPool;
    const size_t size = words * kJudyWordSize;
    Kestle::Allocator* allocator = SelectAllocator(size, kJudyWordSize, preferred);
    if (!allocator)
        return 0;
    return reinterpret_cast<uintptr_t>(Kestle::GetMemoryInterface()->AllocateAligned(
        Kestle::kKindRaw, size, kJudyWordSize, allocator, nullptr, nullptr, "Judy", 0, nullptr));
}

void FreeJudyWords(void* pointer) {
    if (pointer && Kestle::GetMemoryHook() && Kestle::GetAllocatorMap())
        System::Memory::FreeBlock(pointer, Kestle::kKindRawFree);
}

} // namespace

extern "C" {

// The word count of a free is not used: the address map knows the owner.
__attribute__((visibility("default"))) Word JudyMalloc(Word words) { return AllocateJudyWords(words); }
__attribute__((visibility("default"))) Word JudyMallocVirtual(Word words) { return AllocateJudyWords(words); }
__attribute__((visibility("default"))) void JudyFree(void* pointer, Word) { FreeJudyWords(pointer); }
__attribute__((visibility("default"))) void JudyFreeVirtual(void* pointer, Word) { FreeJudyWords(pointer); }

} // extern "C"
