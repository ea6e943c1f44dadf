// The thread-caching heap beside the engine's allocation path (small-block pools
// and the general heap behind the memory interface) and glibc malloc, for 16-1024
// byte blocks on one and two threads.
#include "memory_cases.h"

#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/tcheap.h"

#include <cstdlib>

namespace {

// Made on first use and kept for the life of the program.
Kestle::TCHeap* Heap() {
    static Kestle::TCHeap* heap = [] {
        System::Memory::BootstrapStart();
        return new Kestle::TCHeap(nullptr);
    }();
    return heap;
}

void* TCAlloc(size_t n) { return Heap()->Allocate(n); }
void TCFree(void* p) { Heap()->Free(p); }
void* EngineAlloc(size_t n) { return System::Memory::AllocateBlock(n); }
void EngineFree(void* p) { System::Memory::FreeBlock(p); }

template <void* (*Alloc)(size_t), void (*Release)(void*)>
void Run(benchmark::State& state) {
    Heap();
    BenchMemory::ReplaceLoop(state, static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)), Alloc,
                             Release);
}

void BM_TCHeap(benchmark::State& state) { Run<TCAlloc, TCFree>(state); }
void BM_EnginePath(benchmark::State& state) { Run<EngineAlloc, EngineFree>(state); }
void BM_Malloc(benchmark::State& state) { Run<std::malloc, std::free>(state); }

#define KV_SIZES Args({16, 16})->Args({64, 64})->Args({16, 1024})->Args({65, 1024})->Threads(1)->Threads(2)
BENCHMARK(BM_TCHeap)->KV_SIZES;
BENCHMARK(BM_EnginePath)->KV_SIZES;
BENCHMARK(BM_Malloc)->KV_SIZES;

} // namespace
