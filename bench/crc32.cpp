// CRC-32 of class and property names: the zlib-backed and constant-table forms beside
// raw zlib crc32 on the same 8-64 byte names.
#include "system/math/crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(size_t length) {
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i) {
        std::string s = "Class" + std::to_string(i * 7919) + "::Member";
        while (s.size() < length)
            s += static_cast<char>('a' + (s.size() * 31 + i) % 26);
        s.resize(length);
        names.push_back(s);
    }
    return names;
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto names = Names(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = names[i++ & 63];
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_HashString(benchmark::State& state) {
    const auto names = Names(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32::HashString(names[i++ & 63].c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_HashStringConst(benchmark::State& state) {
    const auto names = Names(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32::HashStringConst(names[i++ & 63].c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_HashBufferConst(benchmark::State& state) {
    const auto names = Names(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = names[i++ & 63];
        benchmark::DoNotOptimize(Crc32::HashBufferConst(s.data(), s.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_ZlibCrc32)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_HashString)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_HashStringConst)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_HashBufferConst)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

} // namespace
