// The player's Crc32 beside zlib's crc32 on 1 MB.
#include "vesk/system/checksum.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

namespace {

std::vector<uint8_t> Input() {
    std::vector<uint8_t> data(1 << 20);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

void BM_VeskCrc32(benchmark::State& state) {
    const auto data = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(Vesk::Crc32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_VeskCrc32);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto data = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ZlibCrc32);

} // namespace
