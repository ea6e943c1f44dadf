// Launcher library text and message paths beside their obvious peers.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "qv/common/base64.h"
#include "qv/common/str.h"
#include "qv/common/writeablememorystream.h"

using namespace qv::common;

// Exact-fit growth makes this quadratic: callers must not append in hot loops.
static void StrAppendOneChar(benchmark::State& state)
{
    for (auto _ : state) {
        Str8 s;
        for (int i = 0; i < state.range(0); ++i)
            s.Append('x');
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StrAppendOneChar)->Arg(64)->Arg(1024)->Arg(8192);

static void StdStringAppendOneChar(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < state.range(0); ++i)
            s.push_back('x');
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StdStringAppendOneChar)->Arg(64)->Arg(1024)->Arg(8192);

static void FrameWriter(benchmark::State& state)
{
    for (auto _ : state) {
        WriteableMemoryStream s;
        for (int i = 0; i < 1000; ++i) {
            s.BeginMessage(static_cast<uint16_t>(i));
            s.WriteUInt32(static_cast<uint32_t>(i));
            s.WriteUInt64(0x0102030405060708ull);
            s.WriteText8("player-name", 11);
        }
        WriteBufferChain chain = s.TakeBuffers();
        benchmark::DoNotOptimize(chain.Get());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(FrameWriter);

static void VectorFrameWriter(benchmark::State& state)
{
    auto put = [](std::vector<uint8_t>& v, uint64_t value, int bytes) {
        for (int b = bytes - 1; b >= 0; --b)
            v.push_back(static_cast<uint8_t>(value >> (8 * b)));
    };
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int i = 0; i < 1000; ++i) {
            size_t header = v.size();
            v.resize(v.size() + 3);
            put(v, static_cast<uint16_t>(i), 2);
            put(v, static_cast<uint32_t>(i), 4);
            put(v, 0x0102030405060708ull, 8);
            put(v, 11, 2);
            v.insert(v.end(), "player-name", "player-name" + 11);
            size_t body = v.size() - header - 5;
            v[header] = static_cast<uint8_t>(body >> 8);
            v[header + 1] = static_cast<uint8_t>(body);
            v[header + 2] = 0;
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(VectorFrameWriter);

static void Base64EncodeOurs(benchmark::State& state)
{
    std::vector<unsigned char> in(static_cast<size_t>(state.range(0)), 0x5A);
    std::vector<char> out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(in.size()))) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Encode(in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Base64EncodeOurs)->Arg(64)->Arg(4096);

static void Base64EncodeOpenSsl(benchmark::State& state)
{
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    auto encode = crypto ? reinterpret_cast<int (*)(unsigned char*, const unsigned char*, int)>(dlsym(crypto, "EVP_EncodeBlock")) : nullptr;
    if (!encode) {
        state.SkipWithError("libcrypto not loadable");
        return;
    }
    std::vector<unsigned char> in(static_cast<size_t>(state.range(0)), 0x5A);
    std::vector<unsigned char> out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(in.size()))) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(encode(out.data(), in.data(), static_cast<int>(in.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Base64EncodeOpenSsl)->Arg(64)->Arg(4096);
