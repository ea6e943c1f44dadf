// Round-trip latency of a callback queued to the loading thread: from
// QueueCallback until the caller sees that the callback has run.
#include "kestle/memory/membootstrap.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"
#include "kestle/thread/threadlocal.h"
#include "system/loading/loading.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

void Mark(void* user) {
    static_cast<std::atomic<int>*>(user)->store(1, std::memory_order_release);
}

void QueueCallbackRoundTrip(benchmark::State& state) {
    System::Memory::BootstrapStart();
    Kestle::ThreadContextRegistry registry;
    Kestle::ThreadErrorState errors;
    if (!registry.Initialize()) {
        state.SkipWithError("no thread context registry");
        System::Memory::BootstrapStop();
        return;
    }
    Kestle::SetThreadContextRegistry(&registry);
    errors.StartUp(&registry);
    System::ThreadLocal::ResetReservations();
    System::Thread::InitRoles();
    System::Thread::InitRoleProcessors();

    std::vector<double> micros;
    if (LoadingThread::Start()) {
        micros.reserve(size_t(state.max_iterations));
        for (auto _ : state) {
            std::atomic<int> done{0};
            auto start = std::chrono::steady_clock::now();
            LoadingControl::QueueCallback(&Mark, &done);
            while (done.load(std::memory_order_acquire) == 0) {
            }
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        LoadingControl::Shutdown();
    } else {
        state.SkipWithError("the loading thread did not start");
    }

    System::Thread::ShutdownRoles();
    System::ThreadLocal::ResetReservations();
    errors.ShutDown();
    Kestle::SetThreadContextRegistry(nullptr);
    System::Memory::BootstrapStop();
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

BENCHMARK(QueueCallbackRoundTrip)->Iterations(20000)->UseRealTime();

} // namespace
