// The keyed data hash (Begin, Update, End under its lock) on 64 B, 4 KiB and 1 MiB,
// from aligned and unaligned addresses, beside zlib's crc32 of the same bytes.
#include "app/umachash.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

void EnsureHashService() {
    if (!System::Memory::IsBootstrapped())
        System::Memory::BootstrapStart();
    if (!UMacHash::IsReady())
        UMacHash::Init();
}

// Room for the largest message plus the unaligned offset, 16-byte aligned.
struct Message {
    explicit Message(size_t bytes) : storage(bytes + 64) {
        for (size_t i = 0; i < storage.size(); ++i)
            storage[i] = uint8_t(i * 131 + 7);
    }
    const uint8_t* At(size_t offset) const {
        const uintptr_t base = (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15);
        return reinterpret_cast<const uint8_t*>(base) + offset;
    }
    std::vector<uint8_t> storage;
};

void BM_UMacHashService(benchmark::State& state) {
    EnsureHashService();
    const size_t bytes = size_t(state.range(0));
    const size_t offset = size_t(state.range(1));
    Message message(bytes);
    const uint8_t* data = message.At(offset);
    for (auto _ : state)
        benchmark::DoNotOptimize(UMacHash::Hash(data, uint32_t(bytes)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    const size_t offset = size_t(state.range(1));
    Message message(bytes);
    const uint8_t* data = message.At(offset);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data, uInt(bytes)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// {bytes, offset from a 16-byte boundary}
void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t bytes : {64, 4096, 1 << 20})
        for (int64_t offset : {0, 3})
            b->Args({bytes, offset});
}

BENCHMARK(BM_UMacHashService)->Apply(Sizes);
BENCHMARK(BM_ZlibCrc32)->Apply(Sizes);

} // namespace
