// The framework's locked subtractive generator beside std::mt19937 (shows the lock's
// cost), and the LCG step.
#include "system/math/lcgrandom.h"

#include "kestle/random/subtractiverandom.h"
#include "kestle/random/zigguratrandom.h"
#include "kestle/thread/criticalsection.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_SubtractiveNextRaw(benchmark::State& state) {
    Kestle::SubtractiveRandom r(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.NextRaw());
}

void BM_Mt19937(benchmark::State& state) {
    std::mt19937 r(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(r());
}

void BM_LcgNext(benchmark::State& state) {
    Math::LcgRandom r(42u);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.Next());
}

void BM_ZigguratNormal(benchmark::State& state) {
    Kestle::CriticalSection lock;
    Kestle::ZigguratRandom z(&lock, 42u);
    for (auto _ : state)
        benchmark::DoNotOptimize(z.Normal(0.0f, 1.0f));
}

void BM_StdNormal(benchmark::State& state) {
    std::mt19937 r(42);
    std::normal_distribution<float> d;
    for (auto _ : state)
        benchmark::DoNotOptimize(d(r));
}

BENCHMARK(BM_SubtractiveNextRaw);
BENCHMARK(BM_Mt19937);
BENCHMARK(BM_LcgNext);
BENCHMARK(BM_ZigguratNormal);
BENCHMARK(BM_StdNormal);

} // namespace
