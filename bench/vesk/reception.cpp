// Inflating a compressed movie as it arrives in 8 KB chunks, beside zlib's
// uncompress of the same body in one call; decoding a 2048 x 2048 lossless bitmap,
// beside a plain inflate followed by the byte swap.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/vesklibrary.h"
#include "swfgen.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kReceiveChunk = 8192;
constexpr size_t kMovieBytes = 20u << 20;
constexpr int32_t kSide = 2048;

void StartLibrary() {
    static bool started = [] {
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(
            &r, [](size_t size, uint32_t, void*, const Vesk::AllocTag*) -> void* { return std::malloc(size ? size : 1); },
            [](void* block) { std::free(block); });
        Vesk::VeskLibrary::Init(&r);
        return true;
    }();
    (void)started;
}

// 20 MB of movie: tags of mildly compressible bytes, a frame every 16 tags.
const std::vector<uint8_t>& CompressedMovie() {
    static const std::vector<uint8_t> bytes = [] {
        SwfGen::Movie movie;
        movie.signature = "CWS";
        uint32_t seed = 12345;
        size_t size = 0;
        for (int i = 0; size < kMovieBytes; ++i) {
            SwfGen::Tag tag{static_cast<uint16_t>(i % 16 == 15 ? 1 : 777), true, {}};
            if (tag.code != 1) {
                tag.body.resize(16384);
                for (uint8_t& b : tag.body) {
                    seed = seed * 1103515245u + 12345u;
                    b = static_cast<uint8_t>((seed >> 16) & 0x3F);
                }
            }
            size += tag.body.size() + 6;
            movie.tags.push_back(std::move(tag));
        }
        movie.tags.push_back(SwfGen::Tag{0, false, {}});
        std::vector<uint8_t> out;
        std::string error;
        SwfGen::Write(movie, &out, &error);
        return out;
    }();
    return bytes;
}

uint32_t DeclaredOf(const std::vector<uint8_t>& bytes) {
    uint32_t declared;
    std::memcpy(&declared, bytes.data() + 4, 4);
    return declared;
}

void BM_ReceiveCompressedMovieIn8KChunks(benchmark::State& state) {
    StartLibrary();
    const std::vector<uint8_t>& bytes = CompressedMovie();
    const int32_t size = static_cast<int32_t>(bytes.size());
    for (auto _ : state) {
        Vesk::CorePlayer player;
        player.acceptPlainMovies = true;
        Vesk::MovieStream movie(&player);
        Vesk::LoadEntry entry;
        int32_t space = 0;
        uint8_t* p = movie.AllocReceiveBuffer(size, &space);
        movie.SetExpectedSize(size);
        for (int32_t offset = 0; offset < size && p != nullptr;) {
            int32_t n = kReceiveChunk < space ? kReceiveChunk : space;
            n = n < size - offset ? n : size - offset;
            std::memcpy(p, bytes.data() + offset, static_cast<size_t>(n));
            offset += n;
            p = movie.WriteData(&entry, &p, n, &space);
        }
        movie.EndOfData(&entry);
        if (movie.framesLoaded != Vesk::MovieStream::kAllFramesLoaded)
            state.SkipWithError("the movie did not arrive whole");
        benchmark::DoNotOptimize(movie.dataLength);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * DeclaredOf(bytes));
}
BENCHMARK(BM_ReceiveCompressedMovieIn8KChunks)->Unit(benchmark::kMillisecond);

void BM_UncompressWholeBody(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = CompressedMovie();
    const uint32_t declared = DeclaredOf(bytes);
    for (auto _ : state) {
        std::vector<uint8_t> out(declared + 2);
        uLongf size = declared - 8;
        uncompress(out.data() + 8, &size, bytes.data() + 8, bytes.size() - 8);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * declared);
}
BENCHMARK(BM_UncompressWholeBody)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& LosslessMovie() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        std::string error;
        SwfGen::Compile("lossless2 1 5 " + std::to_string(kSide) + " " + std::to_string(kSide) + "\nshowframe\nend\n",
                        &out, &error);
        return out;
    }();
    return bytes;
}

void BM_DecodeLossless2Of2048(benchmark::State& state) {
    StartLibrary();
    const std::vector<uint8_t>& bytes = LosslessMovie();
    Vesk::CorePlayer player;
    Vesk::MovieStream movie(&player);
    player.levelZero = &movie;
    movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), Vesk::MovieStream::kBorrow);
    movie.GotoFrame(0, false);
    Vesk::CharacterDef* c = movie.FindCharacter(1);
    for (auto _ : state) {
        movie.DecodeBitmap(c);
        if (c->u.bitmap.storage == nullptr)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(c->u.bitmap.storage);
        state.PauseTiming();
        player.bitmaps.Purge(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_DecodeLossless2Of2048)->Unit(benchmark::kMillisecond);

void BM_InflateThenSwap2048(benchmark::State& state) {
    // The zlib stream of the same tag: its body behind id, format and sides.
    SwfGen::Movie movie;
    std::string error;
    SwfGen::Parse("lossless2 1 5 " + std::to_string(kSide) + " " + std::to_string(kSide) + "\n", &movie, &error);
    const std::vector<uint8_t>& body = movie.tags[0].body;
    const size_t zlibStart = 7;
    for (auto _ : state) {
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
        uLongf size = pixels.size();
        if (uncompress(pixels.data(), &size, body.data() + zlibStart, body.size() - zlibStart) != Z_OK)
            state.SkipWithError("inflate failed");
        for (size_t i = 0; i < size; i += 4) {
            uint32_t v;
            std::memcpy(&v, pixels.data() + i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(pixels.data() + i, &v, 4);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_InflateThenSwap2048)->Unit(benchmark::kMillisecond);

} // namespace
