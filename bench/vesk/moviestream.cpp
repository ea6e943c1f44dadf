// Frame counting of a 200k-tag movie arriving in 8 KB chunks, beside one pass
// over the same tags with a plain header walk.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "swfgen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kTags = 200000;
constexpr int32_t kChunk = 8192;

const std::vector<uint8_t>& Movie() {
    static const std::vector<uint8_t> bytes = [] {
        SwfGen::Movie movie;
        for (int i = 0; i < kTags; ++i)
            movie.tags.push_back(SwfGen::Tag{static_cast<uint16_t>(i % 4 == 0 ? 1 : 9), false, {1, 2, 3}});
        movie.tags.push_back(SwfGen::Tag{0, false, {}});
        std::vector<uint8_t> out;
        std::string error;
        SwfGen::Write(movie, &out, &error);
        return out;
    }();
    return bytes;
}

void BM_UpdateLoadProgressChunked(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Movie();
    const int32_t size = static_cast<int32_t>(bytes.size());
    for (auto _ : state) {
        Vesk::CorePlayer player;
        Vesk::MovieStream movie(&player);
        movie.BeginStream(bytes.data(), kChunk);
        for (int32_t given = 2 * kChunk; given < size; given += kChunk)
            movie.DataArrived(given);
        benchmark::DoNotOptimize(movie.framesLoaded);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTags);
}
BENCHMARK(BM_UpdateLoadProgressChunked)->Unit(benchmark::kMillisecond);

void BM_PlainTagWalk(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Movie();
    for (auto _ : state) {
        size_t at = 21;
        int frames = 0;
        while (at + 2 <= bytes.size()) {
            const unsigned word = bytes[at] | bytes[at + 1] << 8;
            frames += (word >> 6) == 1;
            at += 2 + (word & 63);
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTags);
}
BENCHMARK(BM_PlainTagWalk)->Unit(benchmark::kMillisecond);

} // namespace
