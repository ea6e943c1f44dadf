// Encode plus decode of a 20-field structure (integers, strings, a list) by the wire coding
// beside a hand-written memcpy serializer of the same fields; our MD5 beside EVP_md5.
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/transport/md5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Core = Ostrel::DOCoreTypes;

struct Record {
    uint32_t ints[16] = {};
    Ostrel::String name{"player-name"};
    Ostrel::String region{"region-west"};
    Ostrel::String title{"a title of moderate length"};
    Ostrel::qVector<uint32_t> list{1, 2, 3, 4, 5, 6, 7, 8};
};

struct PlainRecord {
    uint32_t ints[16] = {};
    std::string name = "player-name", region = "region-west", title = "a title of moderate length";
    std::vector<uint32_t> list{1, 2, 3, 4, 5, 6, 7, 8};
};

void WireCoding(benchmark::State& state) {
    Ostrel::SetCharacterMode(1); // the game's setting: UTF-8 texts travel unchanged
    Record in;
    for (uint32_t i = 0; i < 16; ++i)
        in.ints[i] = i * 977;
    Ostrel::ByteStream stream;
    Record out;
    for (auto _ : state) {
        stream.Reset();
        for (uint32_t v : in.ints)
            Core::Add(stream, v);
        Core::Add(stream, in.name);
        Core::Add(stream, in.region);
        Core::Add(stream, in.title);
        Core::AddList(stream, in.list);
        for (uint32_t& v : out.ints)
            Core::Extract(stream, v);
        Core::Extract(stream, out.name);
        Core::Extract(stream, out.region);
        Core::Extract(stream, out.title);
        Core::ExtractList(stream, out.list);
        benchmark::DoNotOptimize(out.ints[3]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WireCoding);

void PutText(std::vector<uint8_t>& out, const std::string& s) {
    const uint16_t n = static_cast<uint16_t>(s.size() + 1);
    const size_t at = out.size();
    out.resize(at + 2 + n);
    std::memcpy(out.data() + at, &n, 2);
    std::memcpy(out.data() + at + 2, s.c_str(), n);
}
size_t GetText(const uint8_t* p, size_t left, std::string& s) {
    uint16_t n;
    if (left < 2)
        return 0;
    std::memcpy(&n, p, 2);
    if (left < 2u + n || n == 0)
        return 0;
    s.assign(reinterpret_cast<const char*>(p + 2), n - 1);
    return 2u + n;
}

void MemcpySerializer(benchmark::State& state) {
    PlainRecord in, out;
    for (uint32_t i = 0; i < 16; ++i)
        in.ints[i] = i * 977;
    std::vector<uint8_t> bytes;
    bytes.reserve(1024);
    for (auto _ : state) {
        bytes.clear();
        bytes.resize(sizeof(in.ints));
        std::memcpy(bytes.data(), in.ints, sizeof(in.ints));
        PutText(bytes, in.name);
        PutText(bytes, in.region);
        PutText(bytes, in.title);
        const uint32_t count = static_cast<uint32_t>(in.list.size());
        const size_t at = bytes.size();
        bytes.resize(at + 4 + 4 * count);
        std::memcpy(bytes.data() + at, &count, 4);
        std::memcpy(bytes.data() + at + 4, in.list.data(), 4 * count);

        const uint8_t* p = bytes.data();
        size_t left = bytes.size();
        std::memcpy(out.ints, p, sizeof(out.ints));
        p += sizeof(out.ints);
        left -= sizeof(out.ints);
        for (std::string* s : {&out.name, &out.region, &out.title}) {
            const size_t used = GetText(p, left, *s);
            p += used;
            left -= used;
        }
        uint32_t n = 0;
        std::memcpy(&n, p, 4);
        out.list.resize(n);
        std::memcpy(out.list.data(), p + 4, 4 * n);
        benchmark::DoNotOptimize(out.ints[3]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemcpySerializer);

void OurMd5(benchmark::State& state) {
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    uint8_t out[16];
    for (auto _ : state) {
        Ostrel::MD5 digest;
        digest.update(data.data(), data.size());
        digest.finalize();
        digest.raw_digest(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(OurMd5)->Arg(64)->Arg(1 << 20);

void OpenSslMd5(benchmark::State& state) {
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    uint8_t out[16];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), out, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(OpenSslMd5)->Arg(64)->Arg(1 << 20);

} // namespace
