// Half-float conversion against the F16C instructions, for speed only: the two
// differ by design (ours truncates, F16C rounds to nearest).
#include "engine/object/halffloat.h"

#include <benchmark/benchmark.h>
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kCount = 4096;

std::vector<float> Inputs() {
    std::vector<float> values(kCount);
    uint32_t state = 12345;
    for (float& v : values) {
        state = state * 1664525u + 1013904223u;
        v = float(int32_t(state >> 8) - (1 << 23)) / 1024.0f;
    }
    return values;
}

bool HasF16C() {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C);
}

__attribute__((target("f16c"))) uint16_t HardwareFromFloat(float v) {
    return uint16_t(_cvtss_sh(v, _MM_FROUND_TO_NEAREST_INT));
}

__attribute__((target("f16c"))) float HardwareToFloat(uint16_t h) { return _cvtsh_ss(h); }

void BM_FromFloat(benchmark::State& state) {
    const std::vector<float> in = Inputs();
    for (auto _ : state)
        for (float v : in)
            benchmark::DoNotOptimize(HalfFloat::FromFloat(v));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_FromFloatF16C(benchmark::State& state) {
    if (!HasF16C()) {
        state.SkipWithError("no F16C");
        return;
    }
    const std::vector<float> in = Inputs();
    for (auto _ : state)
        for (float v : in)
            benchmark::DoNotOptimize(HardwareFromFloat(v));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_ToFloat(benchmark::State& state) {
    for (auto _ : state)
        for (uint32_t h = 0; h < kCount; ++h)
            benchmark::DoNotOptimize(HalfFloat::ToFloat(uint16_t(h * 16)));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_ToFloatF16C(benchmark::State& state) {
    if (!HasF16C()) {
        state.SkipWithError("no F16C");
        return;
    }
    for (auto _ : state)
        for (uint32_t h = 0; h < kCount; ++h)
            benchmark::DoNotOptimize(HardwareToFloat(uint16_t(h * 16)));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

} // namespace

BENCHMARK(BM_FromFloat);
BENCHMARK(BM_FromFloatF16C);
BENCHMARK(BM_ToFloat);
BENCHMARK(BM_ToFloatF16C);
