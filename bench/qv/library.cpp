// The launcher library's containers, pool and digests beside their obvious peers.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv/common/hashtable.h"
#include "qv/common/hybridarray.h"
#include "qv/common/md5.h"
#include "qv/common/sha1.h"
#include "qv/common/writebuffer.h"

using namespace qv::common;

static void ArrayAddOurs(benchmark::State& state)
{
    for (auto _ : state) {
        HybridArray<int, 0> array;
        for (int i = 0; i < state.range(0); ++i)
            array.Add(i);
        benchmark::DoNotOptimize(array.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayAddOurs)->Arg(16)->Arg(4096);

static void ArrayAddStdVector(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> array;
        for (int i = 0; i < state.range(0); ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayAddStdVector)->Arg(16)->Arg(4096);

static void ArrayRemoveCyclicOurs(benchmark::State& state)
{
    HybridArray<void*, 0> array;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            array.Add(&array);
        while (array.Count() > 0)
            array.RemoveCyclicAtIndex(array.Count() / 2);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(ArrayRemoveCyclicOurs);

static void ArrayRemoveSwapStdVector(benchmark::State& state)
{
    std::vector<void*> array;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            array.push_back(&array);
        while (!array.empty()) {
            size_t at = array.size() / 2;
            array[at] = array.back();
            array.pop_back();
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(ArrayRemoveSwapStdVector);

static std::vector<std::string> Keys(int count)
{
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back("page_or_image_" + std::to_string(i * 7919));
    return keys;
}

static void MapSetGetOurs(benchmark::State& state)
{
    std::vector<std::string> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HashTable<const char*, void*> map;
        for (const std::string& key : keys)
            map.Set(key.c_str(), &map);
        void* value = nullptr;
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(map.Get(key.c_str(), value));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapSetGetOurs)->Arg(100)->Arg(10000);

static void MapSetGetStdUnorderedMap(benchmark::State& state)
{
    std::vector<std::string> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, void*> map;
        for (const std::string& key : keys)
            map[key] = &map;
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapSetGetStdUnorderedMap)->Arg(100)->Arg(10000);

static void MapGetOurs(benchmark::State& state)
{
    std::vector<std::string> keys = Keys(10000);
    HashTable<const char*, void*> map;
    for (const std::string& key : keys)
        map.Set(key.c_str(), &map);
    size_t i = 0;
    void* value = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.Get(keys[i++ % keys.size()].c_str(), value));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MapGetOurs);

static void MapGetStdUnorderedMap(benchmark::State& state)
{
    std::vector<std::string> keys = Keys(10000);
    std::unordered_map<std::string, void*> map;
    for (const std::string& key : keys)
        map[key] = &map;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MapGetStdUnorderedMap);

// Eight blocks taken and given back per round: the pool once warm, glibc beside it.
static void PooledWriteBufferAllocFree(benchmark::State& state)
{
    WriteBuffer* blocks[8];
    for (auto _ : state) {
        for (WriteBuffer*& block : blocks)
            block = static_cast<WriteBuffer*>(Pooled<WriteBuffer>::operator new(sizeof(WriteBuffer)));
        benchmark::DoNotOptimize(blocks);
        for (WriteBuffer* block : blocks)
            Pooled<WriteBuffer>::operator delete(block);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(PooledWriteBufferAllocFree);

static void MallocFreeSameSize(benchmark::State& state)
{
    void* blocks[8];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = malloc(sizeof(WriteBuffer));
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            free(block);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(MallocFreeSameSize);

// A whole write buffer's life: pooled block, 0xAA fill, count, 0xBB fill on destroy.
static void WriteBufferCreateDestroy(benchmark::State& state)
{
    for (auto _ : state) {
        WriteBufferChain block = WriteBufferChain::Adopt(WriteBuffer::Create());
        benchmark::DoNotOptimize(block.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteBufferCreateDestroy);

static std::vector<uint8_t> Bytes(size_t count)
{
    std::vector<uint8_t> data(count);
    std::mt19937 random(1);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

static void Md5Ours(benchmark::State& state)
{
    std::vector<uint8_t> data = Bytes(1 << 20);
    uint8_t digest[16];
    for (auto _ : state) {
        MD5 md5;
        md5.Update(data.data(), data.size());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(Md5Ours);

static void Sha1Ours(benchmark::State& state)
{
    std::vector<uint8_t> data = Bytes(1 << 20);
    uint8_t digest[20];
    for (auto _ : state) {
        SHA1 sha;
        sha.AddMessageChunk(data.data(), data.size());
        sha.GetDigest(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(Sha1Ours);

static void DigestOpenSsl(benchmark::State& state, const EVP_MD* kind)
{
    std::vector<uint8_t> data = Bytes(1 << 20);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &size, kind, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK_CAPTURE(DigestOpenSsl, Md5OpenSslEvp, EVP_md5());
BENCHMARK_CAPTURE(DigestOpenSsl, Sha1OpenSslEvp, EVP_sha1());

// HashFile of a 256 MB file beside the md5sum program on the same (cached) file.
static std::string BigFile()
{
    static std::string path = [] {
        std::string name = "/tmp/qv_bench_hashfile.bin";
        FILE* file = fopen(name.c_str(), "wb");
        std::vector<uint8_t> piece = Bytes(1 << 20);
        for (int i = 0; i < 256 && file; ++i)
            fwrite(piece.data(), 1, piece.size(), file);
        if (file)
            fclose(file);
        atexit([] { std::remove("/tmp/qv_bench_hashfile.bin"); });
        return name;
    }();
    return path;
}

static void HashFileOurs(benchmark::State& state)
{
    std::string path = BigFile();
    MD5 md5;
    for (auto _ : state)
        benchmark::DoNotOptimize(md5.HashFile(path.c_str()));
    state.SetBytesProcessed(state.iterations() * (int64_t(256) << 20));
}
BENCHMARK(HashFileOurs)->Unit(benchmark::kMillisecond)->Iterations(4);

static void HashFileMd5sum(benchmark::State& state)
{
    std::string command = "md5sum " + BigFile() + " > /dev/null";
    for (auto _ : state) {
        if (system(command.c_str()) != 0)
            state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * (int64_t(256) << 20));
}
BENCHMARK(HashFileMd5sum)->Unit(benchmark::kMillisecond)->Iterations(4);
