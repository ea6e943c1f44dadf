// Nanoseconds per noise sample.
#include "system/math/noise.h"
#include "system/math/noisefractal.h"

#include <benchmark/benchmark.h>

namespace {

template <float (*Sample)(float, float, float)>
void BM_Noise3(benchmark::State& state) {
    Noise::BuildTables();
    float x = 0.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sample(x, x * 0.7f, x * 1.3f));
        x += 0.013f;
    }
}

void BM_FBm6(benchmark::State& state) {
    Noise::BuildTables();
    const NoiseFractal f(1.0f, 2.0f, 6.0f);
    float x = 0.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.FBm(x, x * 0.7f, x * 1.3f));
        x += 0.013f;
    }
}

BENCHMARK(BM_Noise3<Noise::Perlin3>)->Name("Perlin3");
BENCHMARK(BM_Noise3<Noise::Improved3>)->Name("Improved3");
BENCHMARK(BM_Noise3<Noise::Value3>)->Name("Value3");
BENCHMARK(BM_FBm6);

} // namespace
