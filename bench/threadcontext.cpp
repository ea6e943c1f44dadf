// The per-thread lookups every framework call may make: the thread's context record
// (thread-local key fast path), a thread-local word, and a plain thread_local read as
// the floor.
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threadlocal.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

thread_local uintptr_t t_plain[32];

void BM_GetCurrentContext(benchmark::State& state) {
    Kestle::ThreadContextRegistry registry;
    registry.Initialize();
    registry.GetCurrentContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.GetCurrentContext());
    Kestle::ThreadContext* context = registry.GetCurrentContext();
    registry.Unregister(context->threadId);
}
BENCHMARK(BM_GetCurrentContext);

void BM_ThreadLocalGet(benchmark::State& state) {
    System::ThreadLocal::Set(7, 42);
    uint32_t position = 7;
    benchmark::DoNotOptimize(position);
    for (auto _ : state)
        benchmark::DoNotOptimize(System::ThreadLocal::Get(position));
}
BENCHMARK(BM_ThreadLocalGet);

void BM_PlainThreadLocal(benchmark::State& state) {
    t_plain[7] = 42;
    uint32_t position = 7;
    benchmark::DoNotOptimize(position);
    for (auto _ : state)
        benchmark::DoNotOptimize(t_plain[position]);
}
BENCHMARK(BM_PlainThreadLocal);

} // namespace
