// Reading a large file through the asynchronous device (64 outstanding 128 KB aligned
// requests, direct I/O) and through a buffered read stream, beside a plain pread
// loop and fread with a 128 KB buffer; and the cost of one routed open beside a raw
// open.
#include "kestle/file/asynchdevice.h"
#include "kestle/file/bufferedstream.h"
#include "kestle/file/diskdevice.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kFileSize = 256ull << 20;
constexpr uint32_t kChunk = 128u << 10;
constexpr uint32_t kOutstanding = 64;

const std::string& BigFilePath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "kv_bench_files_256m.bin").string();
        if (!std::filesystem::exists(p) || std::filesystem::file_size(p) != kFileSize) {
            std::vector<uint8_t> block(1 << 20);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<uint8_t>(i * 131 + (i >> 11));
            FILE* f = std::fopen(p.c_str(), "wb");
            for (uint64_t written = 0; written < kFileSize; written += block.size())
                std::fwrite(block.data(), 1, block.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void PreadLoop(benchmark::State& state) {
    const std::string& path = BigFilePath();
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        for (uint64_t at = 0; at < kFileSize; at += kChunk) {
            const ssize_t n = ::pread(fd, buffer.data(), kChunk, static_cast<off_t>(at));
            sum += static_cast<uint64_t>(n) + buffer[0];
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(PreadLoop)->Unit(benchmark::kMillisecond);

// The same road as the device's native reads: direct, one 128 KB read at a time.
void PreadDirectLoop(benchmark::State& state) {
    const std::string& path = BigFilePath();
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, kChunk));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
        uint64_t sum = 0;
        for (uint64_t at = 0; at < kFileSize; at += kChunk) {
            const ssize_t n = ::pread(fd, buffer, kChunk, static_cast<off_t>(at));
            sum += static_cast<uint64_t>(n) + buffer[0];
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    std::free(buffer);
    Finish(state);
}
BENCHMARK(PreadDirectLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void FreadLoop(benchmark::State& state) {
    const std::string& path = BigFilePath();
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::setvbuf(f, nullptr, _IOFBF, kChunk);
        uint64_t sum = 0;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, kChunk, f)) > 0)
            sum += n + buffer[0];
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(FreadLoop)->Unit(benchmark::kMillisecond);

void AsynchDevice64Deep(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        const std::string& path = BigFilePath();
        Kestle::FileSystem fs;
        Kestle::AsynchDevice device(&fs, Kestle::AsynchConfig());
        auto* buffer = static_cast<uint8_t*>(System::Memory::AllocateBlockAligned(kChunk * kOutstanding, 4096));
        for (auto _ : state) {
            auto* file = static_cast<Kestle::AsynchFile*>(fs.OpenFile(path.c_str(), Kestle::kModeRead));
            uint32_t ids[kOutstanding] = {};
            uint64_t next = 0;
            uint64_t sum = 0;
            uint32_t slot = 0;
            // Keep 64 requests outstanding; collect the oldest, then submit the next.
            for (uint32_t i = 0; i < kOutstanding && next < kFileSize; ++i, next += kChunk)
                ids[i] = file->ReadAt(buffer + i * kChunk, kChunk, next, nullptr, nullptr, Kestle::kPriorityNormal);
            for (uint64_t done = 0; done < kFileSize; done += kChunk) {
                Kestle::TransferNode* chain = nullptr;
                device.Collect(ids[slot], &chain, Kestle::AsynchDevice::kInfinite);
                if (chain != nullptr)
                    sum += chain->length + chain->data[0];
                device.ReleaseNodes(chain);
                if (next < kFileSize) {
                    ids[slot] = file->ReadAt(buffer + slot * kChunk, kChunk, next, nullptr, nullptr,
                                             Kestle::kPriorityNormal);
                    next += kChunk;
                }
                slot = (slot + 1) % kOutstanding;
            }
            fs.CloseFile(file);
            benchmark::DoNotOptimize(sum);
        }
        System::Memory::FreeBlock(buffer);
    }
    System::Memory::BootstrapStop();
    Finish(state);
}
BENCHMARK(AsynchDevice64Deep)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 0 over the disk device, 1 over the asynchronous device.
void BufferedStreamRead(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        const std::string& path = BigFilePath();
        Kestle::FileSystem fs;
        Kestle::DiskDevice disk(&fs, "/\0");
        Kestle::AsynchDevice* asynch = nullptr;
        if (state.range(0) == 1)
            asynch = new Kestle::AsynchDevice(&fs, Kestle::AsynchConfig());
        for (auto _ : state) {
            Kestle::BufferedReadStream stream(kChunk, path.c_str(), &fs);
            uint64_t sum = 0;
            uint64_t value = 0;
            while (stream.Read64(&value) == 8)
                sum += value;
            benchmark::DoNotOptimize(sum);
        }
        delete asynch;
    }
    System::Memory::BootstrapStop();
    Finish(state);
}
BENCHMARK(BufferedStreamRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawOpen(benchmark::State& state) {
    const std::string& path = BigFilePath();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::close(fd);
    }
}
BENCHMARK(RawOpen);

void FileSystemOpenFile(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        const std::string& path = BigFilePath();
        Kestle::FileSystem fs;
        Kestle::DiskDevice disk(&fs, "/\0");
        Kestle::DeviceAlias alias(&fs);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        alias.SetText(("game:=" + folder + "/").c_str());
        const std::string text = "game:" + std::filesystem::path(path).filename().string();
        for (auto _ : state) {
            Kestle::File* file = fs.OpenFile(text.c_str(), Kestle::kModeRead | Kestle::kModeShared);
            fs.CloseFile(file);
        }
    }
    System::Memory::BootstrapStop();
}
BENCHMARK(FileSystemOpenFile);

} // namespace
