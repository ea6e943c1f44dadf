// Posting engine commands from several threads while the engine side flushes and
// executes, beside a std::mutex-guarded std::deque doing the same.
#include "engine/task/enginecommandqueue.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace {

std::atomic<int64_t> g_benchCommandsRun{0};
void RunBenchCommand(void*) { g_benchCommandsRun.fetch_add(1, std::memory_order_relaxed); }

// The engine side drains every this many posts of thread 0.
constexpr int kDrainEvery = 64;

Engine::EngineCommandQueue* g_benchQueue = nullptr;

void BM_EngineCommandQueuePost(benchmark::State& state) {
    if (state.thread_index() == 0) {
        System::Memory::BootstrapStart();
        g_benchQueue = Engine::CreateEngineCommandQueue();
    }
    const System::Delegate call = System::Delegate::Function(&RunBenchCommand, &g_benchCommandsRun);
    int n = 0;
    for (auto _ : state) {
        g_benchQueue->PostCall(call, false);
        if (state.thread_index() == 0 && ++n % kDrainEvery == 0) {
            g_benchQueue->Flush();
            g_benchQueue->Execute();
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        g_benchQueue->Flush();
        g_benchQueue->Execute();
        state.counters["refused"] = double(g_benchQueue->GetRefusedCount());
        Engine::DestroyEngineCommandQueue();
        System::Memory::BootstrapStop();
    }
}
BENCHMARK(BM_EngineCommandQueuePost)->Threads(1)->Threads(8)->UseRealTime();

struct PeerCommand {
    int32_t kind;
    void (*function)(void*);
    void* user;
};
std::mutex g_peerMutex;
std::deque<PeerCommand> g_peerQueue;

void BM_MutexDequePost(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(g_peerMutex);
            g_peerQueue.push_back(PeerCommand{3, &RunBenchCommand, nullptr});
        }
        if (state.thread_index() == 0 && ++n % kDrainEvery == 0) {
            std::deque<PeerCommand> taken;
            {
                std::lock_guard<std::mutex> lock(g_peerMutex);
                taken.swap(g_peerQueue);
            }
            for (const PeerCommand& c : taken)
                c.function(c.user);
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
