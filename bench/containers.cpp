// Dynamic arrays and trees beside their standard peers on the same input.
#include "kestle/containers/bigarray.h"
#include "kestle/containers/intrusivetree.h"
#include "kestle/containers/redblacktree.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// Memory is set up around each benchmark (nested starts only count).
struct MemoryScope {
    MemoryScope() { System::Memory::BootstrapStart(); }
    ~MemoryScope() { System::Memory::BootstrapStop(); }
};

constexpr uint32_t kSmallMax = 16383; // a SmallArray holds at most this many

void BM_SmallArrayPush(benchmark::State& state) {
    MemoryScope memory;
    for (auto _ : state) {
        SmallArray<uint32_t> a;
        for (uint32_t i = 0; i < kSmallMax; ++i)
            a.PushBack(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kSmallMax);
}
BENCHMARK(BM_SmallArrayPush);

void BM_VectorPush(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < kSmallMax; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kSmallMax);
}
BENCHMARK(BM_VectorPush);

// Steady state: the block is kept between rounds, so only the pushes are timed.
void BM_SmallArrayPushReused(benchmark::State& state) {
    MemoryScope memory;
    SmallArray<uint32_t> a;
    a.Reserve(kSmallMax);
    for (auto _ : state) {
        a.ResetSize();
        for (uint32_t i = 0; i < kSmallMax; ++i)
            a.PushBack(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kSmallMax);
}
BENCHMARK(BM_SmallArrayPushReused);

void BM_VectorPushReused(benchmark::State& state) {
    std::vector<uint32_t> v;
    v.reserve(kSmallMax);
    for (auto _ : state) {
        v.clear();
        for (uint32_t i = 0; i < kSmallMax; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kSmallMax);
}
BENCHMARK(BM_VectorPushReused);

void BM_BigArrayPush1M(benchmark::State& state) {
    MemoryScope memory;
    for (auto _ : state) {
        BigArray<uint32_t> a;
        for (uint32_t i = 0; i < 1000000; ++i)
            a.PushBack(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_BigArrayPush1M);

void BM_VectorPush1M(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < 1000000; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_VectorPush1M);

void BM_SmallArrayContains(benchmark::State& state) {
    MemoryScope memory;
    SmallArray<uint32_t> a;
    for (uint32_t i = 0; i < kSmallMax; ++i)
        a.PushBack(i);
    uint32_t probe = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.SmallArray<void>::Contains(probe));
        probe = (probe + 7919) % (2 * kSmallMax); // half the probes miss
    }
}
BENCHMARK(BM_SmallArrayContains);

void BM_VectorFind(benchmark::State& state) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < kSmallMax; ++i)
        v.push_back(i);
    uint32_t probe = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::find(v.begin(), v.end(), probe) != v.end());
        probe = (probe + 7919) % (2 * kSmallMax);
    }
}
BENCHMARK(BM_VectorFind);

// Push 4096 into a kept block, then erase every element from the front (ordered)
// or by swapping the last in (unordered).
void BM_SmallArrayEraseOrdered(benchmark::State& state) {
    MemoryScope memory;
    SmallArray<uint32_t> a;
    a.Reserve(4096);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 4096; ++i)
            a.PushBack(i);
        while (a.GetSize())
            a.RemoveAt(0);
        benchmark::DoNotOptimize(a.GetData());
    }
}
BENCHMARK(BM_SmallArrayEraseOrdered);

void BM_VectorEraseOrdered(benchmark::State& state) {
    std::vector<uint32_t> v;
    v.reserve(4096);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 4096; ++i)
            v.push_back(i);
        while (!v.empty())
            v.erase(v.begin());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorEraseOrdered);

void BM_SmallArrayEraseUnordered(benchmark::State& state) {
    MemoryScope memory;
    SmallArray<uint32_t> a;
    a.Reserve(4096);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 4096; ++i)
            a.PushBack(i);
        while (a.GetSize())
            a.RemoveAtUnordered(0);
        benchmark::DoNotOptimize(a.GetData());
    }
}
BENCHMARK(BM_SmallArrayEraseUnordered);

void BM_VectorEraseUnordered(benchmark::State& state) {
    std::vector<uint32_t> v;
    v.reserve(4096);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 4096; ++i)
            v.push_back(i);
        while (!v.empty()) {
            v[0] = v.back();
            v.pop_back();
        }
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorEraseUnordered);

std::vector<uint32_t> Keys(uint32_t n) {
    std::vector<uint32_t> keys(n);
    std::mt19937 rng(1);
    for (auto& k : keys)
        k = rng();
    return keys;
}

void BM_RedBlackTreeInsertFind100k(benchmark::State& state) {
    const std::vector<uint32_t> keys = Keys(100000);
    std::vector<Kestle::RedBlackTreeNode> block(keys.size());
    for (auto _ : state) {
        Kestle::RedBlackTree tree(block.data(), uint32_t(block.size()));
        for (uint32_t k : keys)
            tree.InsertUnique(k, k);
        uint64_t sum = 0;
        for (uint32_t k : keys)
            sum += tree.Find(k)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_RedBlackTreeInsertFind100k)->Unit(benchmark::kMillisecond);

void BM_StdMapInsertFind100k(benchmark::State& state) {
    const std::vector<uint32_t> keys = Keys(100000);
    for (auto _ : state) {
        std::map<uint32_t, uintptr_t> map;
        for (uint32_t k : keys)
            map.emplace(k, k);
        uint64_t sum = 0;
        for (uint32_t k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_StdMapInsertFind100k)->Unit(benchmark::kMillisecond);

// Each balanced change walks the whole tree: O(n) per insertion by design.
void BM_IntrusiveTreeInsert10k(benchmark::State& state) {
    MemoryScope memory;
    const bool balance = state.range(0) != 0;
    const std::vector<uint32_t> keys = Keys(10000);
    std::vector<Kestle::IntrusiveTreeNode> nodes(keys.size());
    for (auto _ : state) {
        Kestle::IntrusiveTree tree(balance);
        for (size_t i = 0; i < keys.size(); ++i) {
            nodes[i].key = keys[i];
            tree.Insert(&nodes[i]);
        }
        benchmark::DoNotOptimize(tree.Root());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_IntrusiveTreeInsert10k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
