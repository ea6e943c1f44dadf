// The middleware's allocate + free pair beside glibc's malloc + free, with no hooks
// installed, over the sizes the middleware allocates most (objects, strings, packets).
#include "ostrel/core/memorymanager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void MallocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(MallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1500);

void ManagerAllocateFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    Ostrel::MemoryManager* manager = Ostrel::MemoryManager::GetDefault();
    for (auto _ : state) {
        void* p = Ostrel::MemoryManager::Allocate(manager, size, "Bench", __LINE__, Ostrel::MemoryManager::kObject);
        benchmark::DoNotOptimize(p);
        Ostrel::MemoryManager::Free(manager, p, Ostrel::MemoryManager::kObject);
    }
}
BENCHMARK(ManagerAllocateFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1500);

} // namespace
