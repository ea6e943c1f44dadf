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
    // Threads walk the same sequence from different points.
    size_t i = size_t(state.thread_index()) * 7919;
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

// One heap per version for the whole run, shared by the benchmark's threads.
template <class Heap>
Heap* SharedHeap() {
    static Heap* heap = [] {
        System::Memory::BootstrapStart();
        return new Heap(Kestle::GetSystemPageSource());
    }();
    return heap;
}

template <class Heap>
void BM_Mixed_Heap(benchmark::State& state) {
    Heap* heap = SharedHeap<Heap>();
    Mixed(state, [heap](size_t n) { return heap->Allocate(n); }, [heap](void* p) { heap->Free(p); });
}

BENCHMARK(BM_Mixed_Glibc)->Threads(1)->Threads(2);
BENCHMARK(BM_Mixed_Heap<Kestle::DLHeap283>)->Name("BM_Mixed_Heap283")->Threads(1)->Threads(2);
BENCHMARK(BM_Mixed_Heap<Kestle::DLHeap272>)->Name("BM_Mixed_Heap272")->Threads(1)->Threads(2);

} // namespace
