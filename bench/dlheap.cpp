// Mixed 65 B - 4000 B allocation and free on the general heaps beside glibc malloc:
// a working set of slots, each step frees one slot's block and allocates a new one.

#include "kestle/memory/dlheap272.h"
#include "kestle/memory/dlheap283.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/systempagesource.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kSlots = 4096;

struct Sizes {
    std::vector<uint32_t> size;
    std::vector<uint32_t> slot;
    Sizes() {
        uint32_t x = 12345;
        for (int i = 0; i < 1 << 16; ++i) {
            x = x * 1664525u + 1013904223u;
            size.push_back(65 + (x >> 8) % (4000 - 65 + 1));
            x = x * 1664525u + 1013904223u;
            slot.push_back((x >> 8) % kSlots);
        }
    }
};

template <class Alloc, class Free>
void Mixed(benchmark::State& state, Alloc alloc, Free free) {
    static const Sizes* sizes = new Sizes;
    std::vector<void*> slots(kSlots, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i & 0xFFFF;
        void*& s = slots[sizes->slot[k]];
        free(s);
        s = alloc(sizes->size[k]);
        benchmark::DoNotOptimize(s);
        ++i;
    }
    for (void* p : slots)
        free(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Mixed_Glibc(benchmark::State& state) {
    Mixed(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

template <class Heap>
void BM_Mixed_Heap(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        Heap* heap = new Heap(Kestle::GetSystemPageSource());
        Mixed(state, [heap](size_t n) { return heap->Allocate(n); }, [heap](void* p) { heap->Free(p); });
        heap->Destroy(Kestle::Allocator::kDestroyFree);
    }
    System::Memory::BootstrapStop();
}

BENCHMARK(BM_Mixed_Glibc);
BENCHMARK(BM_Mixed_Heap<Kestle::DLHeap283>)->Name("BM_Mixed_Heap283");
BENCHMARK(BM_Mixed_Heap<Kestle::DLHeap272>)->Name("BM_Mixed_Heap272");

} // namespace
