// Ring queue push/pop against std::deque with the same steady-state depth.
#include "kestle/containers/ringqueue.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

// The element pushed: an address that is not the queue's own.
int g_item;

// Keeps depth elements queued and moves one through per iteration.
void RingQueuePushPop(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        const int32_t depth = int32_t(state.range(0));
        Kestle::RingQueue<void*> q;
        q.Allocate(depth + 1);
        for (int32_t i = 0; i < depth; ++i)
            q.Push(&g_item);
        void* p = nullptr;
        for (auto _ : state) {
            q.Push(&g_item);
            q.Pop(p);
            benchmark::DoNotOptimize(p);
        }
    }
    System::Memory::BootstrapStop();
}

void DequePushPop(benchmark::State& state) {
    const int64_t depth = state.range(0);
    std::deque<void*> q;
    for (int64_t i = 0; i < depth; ++i)
        q.push_back(&g_item);
    for (auto _ : state) {
        q.push_back(&g_item);
        void* p = q.front();
        q.pop_front();
        benchmark::DoNotOptimize(p);
    }
}

// Fills and drains a whole queue of 1024 request pointers.
void RingQueueFillDrain(benchmark::State& state) {
    System::Memory::BootstrapStart();
    {
        Kestle::RingQueue<void*> q;
        q.Allocate(1024);
        void* p = nullptr;
        for (auto _ : state) {
            for (int i = 0; i < 1024; ++i)
                q.Push(&g_item);
            while (q.Pop(p))
                benchmark::DoNotOptimize(p);
        }
    }
    System::Memory::BootstrapStop();
}

void DequeFillDrain(benchmark::State& state) {
    std::deque<void*> q;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            q.push_back(&g_item);
        while (!q.empty()) {
            benchmark::DoNotOptimize(q.front());
            q.pop_front();
        }
    }
}

BENCHMARK(RingQueuePushPop)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(DequePushPop)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(RingQueueFillDrain);
BENCHMARK(DequeFillDrain);

} // namespace
