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

// Hex, octal and 64-bit values with widths and flags.
template <typename F>
void HexLine(benchmark::State& state, F print) {
    const Values& v = Input();
    char out[128];
    int k = 0;
    for (auto _ : state) {
        const unsigned a = static_cast<unsigned>(v.i[k]);
        const unsigned long long b = static_cast<unsigned long long>(v.i[(k + 1) % kCount]) * 0x9E3779B97F4A7C15ull;
        const int n = print(out, sizeof out, "%x %08X %#llx %o %llu", a, a, b, a, b);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        k = (k + 1) % kCount;
    }
}
void BM_KestleFormatHex(benchmark::State& state) {
    HexLine(state, [](char* o, size_t n, const char* f, unsigned a, unsigned b, unsigned long long c, unsigned d,
                      unsigned long long e) { return Kestle::Format(o, static_cast<uint32_t>(n), f, a, b, c, d, e); });
}
BENCHMARK(BM_KestleFormatHex);
void BM_SnprintfHex(benchmark::State& state) {
    HexLine(state, [](char* o, size_t n, const char* f, unsigned a, unsigned b, unsigned long long c, unsigned d,
                      unsigned long long e) { return std::snprintf(o, n, f, a, b, c, d, e); });
}
BENCHMARK(BM_SnprintfHex);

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
