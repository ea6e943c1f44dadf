// The player's FormatText beside snprintf on one mixed line.
#include "vesk/system/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void BM_VeskFormatText(benchmark::State& state) {
    char out[128];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vesk::FormatText(out, sizeof out, "%d %s %.2f", i, "frame", i * 0.37));
        ++i;
    }
}
BENCHMARK(BM_VeskFormatText);

void BM_Snprintf(benchmark::State& state) {
    char out[128];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%d %s %.2f", i, "frame", i * 0.37));
        ++i;
    }
}
BENCHMARK(BM_Snprintf);

} // namespace
