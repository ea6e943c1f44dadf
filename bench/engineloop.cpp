// The frame graph's per-frame link and unlink of the world pipeline for 1, 4 and 16
// worlds (the cost must grow linearly, and no block may be allocated per frame), and
// posting world requests to the engine context from 1 and 8 threads beside a
// std::mutex-guarded std::deque doing the same.
#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memhook.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Counts every allocation that passes the memory interface while armed.
class BenchAllocationCounter : public Kestle::MemoryInterface {
public:
    BenchAllocationCounter() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~BenchAllocationCounter() override { Remove(); }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        Count();
        return MemoryInterface::Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        Count();
        return MemoryInterface::AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
    }
    void* Reallocate(void* pointer, size_t size, Kestle::Allocator* allocator, uint32_t line,
                     const char* file) override {
        Count();
        return MemoryInterface::Reallocate(pointer, size, allocator, line, file);
    }
    std::atomic<bool> armed{false};
    std::atomic<int64_t> count{0};

private:
    void Count() {
        if (armed.load(std::memory_order_relaxed))
            count.fetch_add(1, std::memory_order_relaxed);
    }
};

void BM_FrameGraphLinkUnlink(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        const int worlds = int(state.range(0));
        EngineContext* context = EngineContext::Create();
        EngineLoop* loop = EngineLoop::Create();
        loop->BuildFrameGraph();
        std::vector<std::unique_ptr<World>> owned;
        PhysicWorld physics{nullptr};
        for (int w = 0; w < worlds; ++w) {
            owned.push_back(std::make_unique<World>());
            owned.back()->SetPhysicWorld(&physics);
            context->AddWorld(owned.back().get());
        }
        context->SetCurrentWorld(owned.empty() ? nullptr : owned[0].get(), false, 0);
        context->CollectRequests();
        context->ProcessRequests();
        // One warm frame's worth, so storage has grown to its final size.
        loop->LinkWorldPipeline();
        loop->UnlinkWorlds();
        BenchAllocationCounter allocations;
        allocations.armed = true;
        for (auto _ : state) {
            loop->LinkWorldPipeline();
            loop->UnlinkWorlds();
        }
        allocations.armed = false;
        state.counters["worlds"] = double(worlds);
        state.counters["allocations_per_frame"] =
            benchmark::Counter(double(allocations.count.load()) / double(state.iterations()));
        if (worlds > 0)
            state.counters["time_per_world"] = benchmark::Counter(
                double(worlds), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        owned.clear();
        EngineLoop::Destroy();
        EngineContext::Destroy();
    }
    System::Memory::BootstrapStop();
}
BENCHMARK(BM_FrameGraphLinkUnlink)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

EngineContext* g_benchContext = nullptr;

void BM_EngineContextPost(benchmark::State& state) {
    if (state.thread_index() == 0) {
        System::Memory::BootstrapStart();
        g_benchContext = EngineContext::Create();
        g_benchContext->SetFrameClock([]() -> uint32_t { return 1; });
    }
    int n = 0;
    int64_t dropped = 0;
    for (auto _ : state) {
        if (!g_benchContext->ReleaseWorld(nullptr))
            ++dropped;
        // Thread 0 stands for the frame start and drains the ring every few posts.
        if (state.thread_index() == 0 && ++n % 4 == 0) {
            g_benchContext->CollectRequests();
            g_benchContext->ProcessRequests();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["dropped"] = benchmark::Counter(double(dropped), benchmark::Counter::kAvgThreads);
    if (state.thread_index() == 0) {
        EngineContext::Destroy();
        System::Memory::BootstrapStop();
    }
}
BENCHMARK(BM_EngineContextPost)->Threads(1)->Threads(8)->UseRealTime();

struct PeerRequest {
    int32_t kind;
    World* world;
    uint32_t earliestFrame;
};
std::mutex g_peerMutex;
std::deque<PeerRequest> g_peerQueue;

void BM_MutexDequePost(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(g_peerMutex);
            g_peerQueue.push_back(PeerRequest{3, nullptr, 0});
        }
        if (state.thread_index() == 0 && ++n % 4 == 0) {
            std::deque<PeerRequest> taken;
            {
                std::lock_guard<std::mutex> lock(g_peerMutex);
                taken.swap(g_peerQueue);
            }
            benchmark::DoNotOptimize(taken.size());
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> lock(g_peerMutex);
        g_peerQueue.clear();
    }
}
BENCHMARK(BM_MutexDequePost)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
