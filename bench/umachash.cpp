// UMAC hashing of 1 MB messages (SSE2 and portable NH) against a memcpy of
// the same bytes.
#include "kestle/file/umachash.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kMessage = 1 << 20;
const uint8_t kKey[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 0};

std::vector<uint8_t> Message() {
    std::vector<uint8_t> m(kMessage);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>(i * 131 + 7);
    return m;
}

void Hash(benchmark::State& state, bool sse2) {
    const std::vector<uint8_t> m = Message();
    Kestle::UMacHash::SetSse2(sse2);
    Kestle::UMacHash h(kKey);
    for (auto _ : state) {
        h.Update(m.data(), static_cast<uint32_t>(m.size()));
        uint32_t tag[2];
        h.Final(tag);
        benchmark::DoNotOptimize(tag);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
    Kestle::UMacHash::Detect();
}

void BM_UMacSse2(benchmark::State& state) { Hash(state, true); }
BENCHMARK(BM_UMacSse2);

void BM_UMacPortable(benchmark::State& state) { Hash(state, false); }
BENCHMARK(BM_UMacPortable);

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> m = Message();
    std::vector<uint8_t> out(kMessage);
    for (auto _ : state) {
        std::memcpy(out.data(), m.data(), m.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessage);
}
BENCHMARK(BM_Memcpy);

void BM_UMacCreateKeys(benchmark::State& state) {
    for (auto _ : state) {
        Kestle::UMacHash h(kKey);
        benchmark::DoNotOptimize(&h);
    }
}
BENCHMARK(BM_UMacCreateKeys);

} // namespace
