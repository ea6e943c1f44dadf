// Framework memory and locks beside their obvious peers: glibc malloc,
// std::recursive_mutex and std::shared_mutex.
#include "memory_cases.h"

#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/readwritelock.h"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {

void* KestleAlloc(size_t n) { return System::Memory::AllocateBlock(n); }
void KestleFree(void* p) { System::Memory::FreeBlock(p); }

void BM_SmallKestle(benchmark::State& state) {
    BenchMemory::ReplaceLoop(state, 8, static_cast<size_t>(state.range(0)), KestleAlloc, KestleFree);
}
void BM_SmallMalloc(benchmark::State& state) {
    BenchMemory::ReplaceLoop(state, 8, static_cast<size_t>(state.range(0)), std::malloc, std::free);
}
BENCHMARK(BM_SmallKestle)->Arg(16)->Arg(64)->Threads(1)->Threads(2);
BENCHMARK(BM_SmallMalloc)->Arg(16)->Arg(64)->Threads(1)->Threads(2);

// Mixed sizes that reach the engine default heap.
void BM_MixedKestle(benchmark::State& state) { BenchMemory::ReplaceLoop(state, 65, 4000, KestleAlloc, KestleFree); }
void BM_MixedMalloc(benchmark::State& state) { BenchMemory::ReplaceLoop(state, 65, 4000, std::malloc, std::free); }
BENCHMARK(BM_MixedKestle)->Threads(1)->Threads(2);
BENCHMARK(BM_MixedMalloc)->Threads(1)->Threads(2);

void BM_FindAllocator(benchmark::State& state) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < 4096; ++i)
        blocks.push_back(System::Memory::AllocateBlock(8 + (i * 37) % 3000));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kestle::FindAllocator(blocks[i & 4095]));
        i += 97;
    }
    for (void* p : blocks)
        System::Memory::FreeBlock(p);
}
BENCHMARK(BM_FindAllocator);

void BM_CriticalSection(benchmark::State& state) {
    Kestle::CriticalSection cs;
    for (auto _ : state) {
        cs.Enter();
        benchmark::ClobberMemory();
        cs.Leave();
    }
}
void BM_RecursiveMutex(benchmark::State& state) {
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        benchmark::ClobberMemory();
        m.unlock();
    }
}
BENCHMARK(BM_CriticalSection);
BENCHMARK(BM_RecursiveMutex);

// Read-mostly: one write in 64 operations, shared by all threads.
Kestle::ReadWriteLock* g_rw;
std::shared_mutex* g_shared;
int64_t g_value;

void BM_ReadWriteLock(benchmark::State& state) {
    int64_t i = 0, sum = 0;
    for (auto _ : state) {
        if ((++i & 63) == 0) {
            g_rw->AcquireWrite();
            ++g_value;
            g_rw->ReleaseWrite();
        } else {
            g_rw->AcquireRead();
            sum += g_value;
            g_rw->ReleaseRead();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
void BM_SharedMutex(benchmark::State& state) {
    int64_t i = 0, sum = 0;
    for (auto _ : state) {
        if ((++i & 63) == 0) {
            std::unique_lock<std::shared_mutex> hold(*g_shared);
            ++g_value;
        } else {
            std::shared_lock<std::shared_mutex> hold(*g_shared);
            sum += g_value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadWriteLock)->Threads(1)->Threads(2)->Threads(4);
BENCHMARK(BM_SharedMutex)->Threads(1)->Threads(2)->Threads(4);

} // namespace

int main(int argc, char** argv) {
    if (!System::Memory::BootstrapStart())
        return 1;
    g_rw = new Kestle::ReadWriteLock();
    g_shared = new std::shared_mutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_shared;
    delete g_rw;
    System::Memory::BootstrapStop();
    return 0;
}
