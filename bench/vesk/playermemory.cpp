// PlayerMemory::Allocate/Free of small blocks beside glibc malloc/free, one thread.
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void* HostAllocate(size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) {
    return std::aligned_alloc(alignment < 8 ? 8 : alignment, (size + 15) & ~size_t(15));
}
void HostRelease(void* block) { std::free(block); }
void* PageAllocate(void*) { return std::aligned_alloc(65536, 65536); }
void PageRelease(void* page, void*) { std::free(page); }

struct Library {
    Library() {
        Vesk::VeskSystem::InstallAllocator(HostAllocate, HostRelease);
        Vesk::VeskSystem::InstallPageAllocator(65536, PageAllocate, PageRelease);
    }
};

// Sizes 8-80 in a fixed mixed order; a window of live blocks so pages cycle.
constexpr size_t kLive = 512;
size_t SizeAt(size_t i) { return 8 + (i * 37) % 73; }

void BM_PlayerMemoryAllocFree(benchmark::State& state) {
    static Library library;
    Vesk::SmallObjectHeap heap(nullptr);
    std::vector<void*> live(kLive, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        void*& slot = live[i % kLive];
        Vesk::PlayerMemory::Free(slot);
        slot = Vesk::PlayerMemory::Allocate(&heap, nullptr, SizeAt(i));
        benchmark::DoNotOptimize(slot);
        ++i;
    }
    for (void* p : live)
        Vesk::PlayerMemory::Free(p);
}
BENCHMARK(BM_PlayerMemoryAllocFree);

void BM_MallocFree(benchmark::State& state) {
    std::vector<void*> live(kLive, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        void*& slot = live[i % kLive];
        std::free(slot);
        slot = std::malloc(SizeAt(i));
        benchmark::DoNotOptimize(slot);
        ++i;
    }
    for (void* p : live)
        std::free(p);
}
BENCHMARK(BM_MallocFree);

} // namespace
