// Temporary format buffers beside snprintf into a stack buffer.
#include "kestle/memory/membootstrap.h"
#include "kestle/text/formattemp.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

bool Started() {
    static const bool started = System::Memory::BootstrapStart();
    return started;
}

void BM_FormatTemp(benchmark::State& state) {
    Started();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(System::FormatTemp("entity %d at %s (%08X)", i++, "world", 0xBEEFu));
    System::ReleaseTempBuffers();
}
BENCHMARK(BM_FormatTemp)->Threads(1)->Threads(2);

void BM_SnprintfStack(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        char buffer[2048];
        std::snprintf(buffer, sizeof buffer, "entity %d at %s (%08X)", i++, "world", 0xBEEFu);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SnprintfStack)->Threads(1)->Threads(2);

void BM_FormatTempWide(benchmark::State& state) {
    Started();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(System::FormatTempWide(u"entity %d at %s (%08X)", i++, u"world", 0xBEEFu));
    System::ReleaseTempBuffers();
}
BENCHMARK(BM_FormatTempWide);

} // namespace
