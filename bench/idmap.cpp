// The id map (JudyL on the engine's heaps) inserting, finding and removing a
// million random 32-bit keys, beside std::unordered_map<uint32_t, uintptr_t>.
#include "engine/object/idmap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kKeys = 1000000;

const std::vector<uint32_t>& Keys() {
    static const std::vector<uint32_t> keys = [] {
        std::mt19937 random(12345);
        std::vector<uint32_t> k(kKeys);
        for (uint32_t& key : k)
            key = uint32_t(random());
        return k;
    }();
    return keys;
}

void BM_IdMapInsertGetRemove(benchmark::State& state) {
    if (!System::Memory::IsBootstrapped())
        System::Memory::BootstrapStart();
    const std::vector<uint32_t>& keys = Keys();
    Kestle::Allocator* heap = System::Memory::DefaultHeap;
    for (auto _ : state) {
        IdMap map;
        for (uint32_t key : keys)
            map.Insert(key, uintptr_t(key) + 1, heap);
        uintptr_t sum = 0;
        for (uint32_t key : keys)
            sum += map.Get(key);
        benchmark::DoNotOptimize(sum);
        for (uint32_t key : keys)
            map.Remove(key, heap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kKeys) * 3);
}
BENCHMARK(BM_IdMapInsertGetRemove)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsertGetRemove(benchmark::State& state) {
    const std::vector<uint32_t>& keys = Keys();
    for (auto _ : state) {
        std::unordered_map<uint32_t, uintptr_t> map;
        for (uint32_t key : keys)
            map[key] = uintptr_t(key) + 1;
        uintptr_t sum = 0;
        for (uint32_t key : keys) {
            auto it = map.find(key);
            sum += it != map.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
        for (uint32_t key : keys)
            map.erase(key);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kKeys) * 3);
}
BENCHMARK(BM_UnorderedMapInsertGetRemove)->Unit(benchmark::kMillisecond);

} // namespace
