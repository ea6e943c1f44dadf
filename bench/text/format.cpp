// Kestle::Format against glibc snprintf and {fmt} on the same mixed line of
// integers, floats and text.
#include "kestle/text/format.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>

namespace {

constexpr int kCount = 64;

struct Values {
    int i[kCount];
    double d[kCount];
    Values() {
        for (int k = 0; k < kCount; ++k) {
            i[k] = (k * 7919) % 100000 - 50000;
            d[k] = (k * 104729 % 1000000) / 1000.0 - 250.0;
        }
    }
};

const Values& Input() {
    static const Values* v = new Values();
    return *v;
}

void BM_KestleFormat(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = Kestle::Format(out, sizeof out, "id %d pos %.3f %f name %s hex %08x", v.i[k], v.d[k],
                                     v.d[(k + 1) % kCount], "entity", static_cast<unsigned>(v.i[k]));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_KestleFormat);

void BM_Snprintf(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = std::snprintf(out, sizeof out, "id %d pos %.3f %f name %s hex %08x", v.i[k], v.d[k],
                                    v.d[(k + 1) % kCount], "entity", static_cast<unsigned>(v.i[k]));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_Snprintf);

void BM_Fmt(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const auto r = fmt::format_to_n(out, sizeof out - 1, "id {} pos {:.3f} {:f} name {} hex {:08x}", v.i[k],
                                        v.d[k], v.d[(k + 1) % kCount], "entity", static_cast<unsigned>(v.i[k]));
        *r.out = 0;
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_Fmt);

void BM_KestleFormatIntegers(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = Kestle::Format(out, sizeof out, "%d %d %d %d", v.i[k], v.i[(k + 1) % kCount],
                                     v.i[(k + 2) % kCount], v.i[(k + 3) % kCount]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_KestleFormatIntegers);

void BM_SnprintfIntegers(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = std::snprintf(out, sizeof out, "%d %d %d %d", v.i[k], v.i[(k + 1) % kCount],
                                    v.i[(k + 2) % kCount], v.i[(k + 3) % kCount]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_SnprintfIntegers);

void BM_KestleFormatFloats(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = Kestle::Format(out, sizeof out, "%f %f %.2f %.2f", v.d[k], v.d[(k + 1) % kCount],
                                     v.d[(k + 2) % kCount], v.d[(k + 3) % kCount]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_KestleFormatFloats);

void BM_SnprintfFloats(benchmark::State& state) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const int n = std::snprintf(out, sizeof out, "%f %f %.2f %.2f", v.d[k], v.d[(k + 1) % kCount],
                                    v.d[(k + 2) % kCount], v.d[(k + 3) % kCount]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
BENCHMARK(BM_SnprintfFloats);

} // namespace
