// The small-block and mixed cases of the memory benchmark with malloc replaced
// by a peer allocator for the whole process (the program links mimalloc or
// jemalloc); ratios are taken against bench_memory.
#include "memory_cases.h"

#include <cstdlib>

namespace {

void BM_SmallMalloc(benchmark::State& state) {
    BenchMemory::ReplaceLoop(state, 8, static_cast<size_t>(state.range(0)), std::malloc, std::free);
}
BENCHMARK(BM_SmallMalloc)->Arg(16)->Arg(64)->Threads(1)->Threads(2);

void BM_MixedMalloc(benchmark::State& state) { BenchMemory::ReplaceLoop(state, 65, 4000, std::malloc, std::free); }
BENCHMARK(BM_MixedMalloc)->Threads(1)->Threads(2);

} // namespace
