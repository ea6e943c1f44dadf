// The per-frame cost a player adds to its core (lock, loader tick, delivery and
// the advance's mapping) beside a bare core advance; resource registry hits
// beside std::unordered_map; a full load of a 1 MB movie.
#include "vesk/api/coreapi.h"
#include "vesk/api/movieinstance.h"
#include "vesk/api/playerobject.h"
#include "vesk/api/resourceregistry.h"
#include "vesk/veskplayer.h"
#include "vesk/system/criticallock.h"
#include "vesk/system/vesksystem.h"
#include "vesk/vesklibrary.h"
#include "swfgen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

void* BenchAlloc(size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) {
    return std::aligned_alloc(alignment < 16 ? 16 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
}
void BenchFree(void* block) { std::free(block); }

struct Library {
    Library() {
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(&r, BenchAlloc, BenchFree);
        Vesk::VeskLibrary::Init(&r);
    }
    ~Library() {
        Vesk::VeskLibrary::Shutdown();
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(&r, nullptr, nullptr);
    }
};

std::vector<uint8_t> Compile(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    SwfGen::Compile(text, &bytes, &error);
    return bytes;
}

const char* const kIdleMovie = "version 8\nrect 0 11000 0 8000\nbackground 0 0 0\nshowframe\nend\n";

void BM_PlayerAdvanceIdleMovie(benchmark::State& state) {
    Library library;
    const std::vector<uint8_t> movie = Compile(kIdleMovie);
    {
        Vesk::VeskPlayer player;
        Vesk::VeskResult r;
        player.LoadMovie(&r, movie.data(), static_cast<uint32_t>(movie.size()), 0);
        if (r != 0)
            state.SkipWithError("load failed");
        for (auto _ : state) {
            player.Advance(&r, 16667, 0, 0, 5);
            benchmark::DoNotOptimize(r);
        }
    }
}
BENCHMARK(BM_PlayerAdvanceIdleMovie);

void BM_CoreAdvanceBare(benchmark::State& state) {
    Library library;
    const std::vector<uint8_t> movie = Compile(kIdleMovie);
    {
        Vesk::VeskPlayer player;
        Vesk::VeskResult r;
        player.LoadMovie(&r, movie.data(), static_cast<uint32_t>(movie.size()), 0);
        Vesk::CoreHandle* handle = player.GetPlayerObject()->movie->core;
        for (auto _ : state)
            benchmark::DoNotOptimize(Vesk::CoreApi::Advance(handle, 0, 5));
    }
}
BENCHMARK(BM_CoreAdvanceBare);

std::vector<std::string> Urls() {
    std::vector<std::string> urls;
    for (int i = 0; i < 30; ++i)
        urls.push_back("http://assets.example/ui/movie_" + std::to_string(i * 7919) + ".swf");
    return urls;
}

Vesk::Resource* MakeBenchResource(const Vesk::ResourceKey&) {
    struct Plain : Vesk::Resource {};
    return Vesk::NewResource<Plain>();
}

void BM_RegistryFindOrCreateHit(benchmark::State& state) {
    Library library;
    const std::vector<std::string> urls = Urls();
    {
        Vesk::ResourceRegistry registry(&MakeBenchResource);
        std::vector<Vesk::ResourceKey> keys(urls.size());
        std::vector<Vesk::Resource*> held;
        for (size_t i = 0; i < urls.size(); ++i) {
            keys[i].resolved.Assign(urls[i].c_str());
            keys[i].given.Assign(urls[i].c_str());
            held.push_back(registry.FindOrCreate(keys[i]));
        }
        size_t i = 0;
        for (auto _ : state) {
            Vesk::Resource* r = registry.FindOrCreate(keys[i]);
            benchmark::DoNotOptimize(r);
            r->Release();
            i = i + 1 == keys.size() ? 0 : i + 1;
        }
        for (Vesk::Resource* r : held)
            r->Release();
    }
}
BENCHMARK(BM_RegistryFindOrCreateHit);

// The lookup alone: the references it hands out are given back after the loop.
void BM_RegistryFindOrCreateHitOnly(benchmark::State& state) {
    Library library;
    const std::vector<std::string> urls = Urls();
    {
        Vesk::ResourceRegistry registry(&MakeBenchResource);
        std::vector<Vesk::ResourceKey> keys(urls.size());
        std::vector<Vesk::Resource*> held;
        for (size_t i = 0; i < urls.size(); ++i) {
            keys[i].resolved.Assign(urls[i].c_str());
            keys[i].given.Assign(urls[i].c_str());
            held.push_back(registry.FindOrCreate(keys[i]));
        }
        std::vector<int64_t> extra(keys.size(), 0);
        size_t i = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(registry.FindOrCreate(keys[i]));
            ++extra[i];
            i = i + 1 == keys.size() ? 0 : i + 1;
        }
        for (size_t k = 0; k < held.size(); ++k) {
            for (int64_t n = 0; n < extra[k]; ++n)
                held[k]->Release();
            held[k]->Release();
        }
    }
}
BENCHMARK(BM_RegistryFindOrCreateHitOnly);

void BM_UnorderedMapStringHit(benchmark::State& state) {
    const std::vector<std::string> urls = Urls();
    std::unordered_map<std::string, void*> map;
    for (const std::string& u : urls)
        map.emplace(u, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(urls[i]);
        benchmark::DoNotOptimize(found);
        i = i + 1 == urls.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapStringHit);

void BM_LoadOneMegabyteMovie(benchmark::State& state) {
    Library library;
    SwfGen::Movie description;
    description.tags.push_back(SwfGen::Tag{9, false, {1, 2, 3}});
    for (int i = 0; i < 256; ++i)
        description.tags.push_back(SwfGen::Tag{777, true, std::vector<uint8_t>(4090, static_cast<uint8_t>(i))});
    description.tags.push_back(SwfGen::Tag{1, false, {}});
    description.tags.push_back(SwfGen::Tag{0, false, {}});
    std::vector<uint8_t> movie;
    std::string error;
    SwfGen::Write(description, &movie, &error);
    {
        Vesk::VeskPlayer player;
        Vesk::VeskResult r;
        player.SetViewportSize(&r, 1280, 720);
        for (auto _ : state) {
            player.LoadMovie(&r, movie.data(), static_cast<uint32_t>(movie.size()), 0);
            if (r != 0)
                state.SkipWithError("load failed");
            player.UnloadMovie(&r);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(movie.size()));
    }
}
BENCHMARK(BM_LoadOneMegabyteMovie);

} // namespace

namespace {

// The parts of the two overheads above, to show where their time goes.
void BM_PartCriticalLockEnterLeave(benchmark::State& state) {
    Vesk::CriticalLock lock;
    lock.Init();
    for (auto _ : state) {
        lock.Enter();
        lock.Leave();
    }
}
BENCHMARK(BM_PartCriticalLockEnterLeave);

void BM_PartPrecisionGuard(benchmark::State& state) {
    for (auto _ : state) {
        Vesk::PrecisionGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PartPrecisionGuard);

void BM_PartRegistryHash(benchmark::State& state) {
    Library library;
    const std::vector<std::string> urls = Urls();
    std::vector<Vesk::SharedByteString> keys;
    for (const std::string& u : urls)
        keys.emplace_back(u.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vesk::ResourceRegistry::Hash(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_PartRegistryHash);

void BM_PartRetainRelease(benchmark::State& state) {
    Library library;
    Vesk::Resource* r = MakeBenchResource(Vesk::ResourceKey());
    r->Retain();
    for (auto _ : state) {
        benchmark::DoNotOptimize(r->TryRetain());
        r->Release();
    }
    r->Release();
}
BENCHMARK(BM_PartRetainRelease);

} // namespace
