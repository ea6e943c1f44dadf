#pragma once
// Allocation cases shared by the memory benchmark and its peer programs: the same
// working-set loop over a pair of allocate/free functions, so ratios can be taken
// across programs.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BenchMemory {

// Keeps a working set of live blocks and replaces one per iteration: a free and
// an allocation of sizes in [minSize, maxSize].
template <typename Alloc, typename Free>
void ReplaceLoop(benchmark::State& state, size_t minSize, size_t maxSize, Alloc alloc, Free release) {
    constexpr size_t kLive = 1024;
    std::vector<void*> live(kLive);
    std::vector<uint32_t> sizes(4096);
    uint32_t x = 2463534242u + static_cast<uint32_t>(state.thread_index());
    for (auto& s : sizes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = static_cast<uint32_t>(minSize + x % (maxSize - minSize + 1));
    }
    for (size_t i = 0; i < kLive; ++i)
        live[i] = alloc(sizes[i]);
    size_t i = 0;
    for (auto _ : state) {
        const size_t slot = i % kLive;
        release(live[slot]);
        live[slot] = alloc(sizes[i % sizes.size()]);
        benchmark::DoNotOptimize(live[slot]);
        ++i;
    }
    for (void* p : live)
        release(p);
    state.SetItemsProcessed(state.iterations());
}

} // namespace BenchMemory
