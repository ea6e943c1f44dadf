// One frame of a world's update pipeline with 1,000 components in each update list,
// beside the same per-component calls made with tbb::parallel_for, one loop per list
// task in stage order: the difference is the pipeline's own overhead.
#include "ai/aicomponent.h"
#include "anim/actioncomponent.h"
#include "anim/animcomponent.h"
#include "anim/skeletoncomponent.h"
#include "engine/physic/literagdollcomponent.h"
#include "engine/physic/physiccomponent.h"
#include "bench/taskgraph/benchtaskthreads.h"
#include "engine/task/callbacktask.h"
#include "engine/task/jointask.h"
#include "engine/task/taskscheduler.h"
#include "engine/task/taskthread.h"
#include "engine/world/world.h"
#include "engine/world/worldupdatetasks.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/thread/threadlocal.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace System;

constexpr int kPerList = 1000;
std::atomic<int64_t> g_pipelineHooks{0};

inline void PipelineWork() { g_pipelineHooks.fetch_add(1, std::memory_order_relaxed); }

struct BenchComponent : Component {
    void UpdatePreAI() override { PipelineWork(); }
    void UpdatePreAISingleThreaded() override { PipelineWork(); }
    void UpdateAfterPhysics() override { PipelineWork(); }
    void UpdateAfter() override { PipelineWork(); }
    void DispatchAnimEvents() override { PipelineWork(); }
};
struct BenchAI : AIComponent {
    void UpdateAISingleThreaded() override { PipelineWork(); }
    void UpdateAIMultiThreaded() override { PipelineWork(); }
    void UpdateAIInteraction() override { PipelineWork(); }
};
struct BenchAction : ActionComponent {
    void UpdateBeginAnimate() override { PipelineWork(); }
    void AdjustTime() override { PipelineWork(); }
    void UpdateDisplacement() override { PipelineWork(); }
    void UpdateSynchedDisplacement() override { PipelineWork(); }
    void UpdateEvents() override { PipelineWork(); }
    void UpdateBones() override { PipelineWork(); }
    void PostUpdate() override { PipelineWork(); }
};
struct BenchAnim : AnimComponent {
    void UpdateAnimation() override { PipelineWork(); }
};
struct BenchPhysic : PhysicComponent {
    void GatherActionData(ActionComponent*) override { PipelineWork(); }
    void BeforeSimulation() override { PipelineWork(); }
    void AfterSimulation() override { PipelineWork(); }
    void AfterAnimation() override { PipelineWork(); }
};
struct BenchSkeleton : SkeletonComponent {
    void Update(bool) override { PipelineWork(); }
    void PostUpdate1() override { PipelineWork(); }
    void PostUpdate2() override { PipelineWork(); }
    void PostUpdate3() override { PipelineWork(); }
    void PostUpdate4() override { PipelineWork(); }
};
struct BenchLite : LiteRagdollComponent {
    void Update() override { PipelineWork(); }
};

struct PipelineBenchWorld {
    std::unique_ptr<World> world;
    std::vector<std::unique_ptr<Component>> components;

    template <typename T>
    void Fill(std::initializer_list<int> lists) {
        for (int list : lists)
            for (int i = 0; i < kPerList; ++i) {
                components.push_back(std::make_unique<T>());
                world->GetEntityManager().AddToUpdateList(components.back().get(), list);
            }
    }
    PipelineBenchWorld() : world(std::make_unique<World>()) {
        Fill<BenchComponent>({0, 1, 5, 16, 25, 26});
        Fill<BenchAI>({2, 3, 4});
        Fill<BenchSkeleton>({6, 7, 8, 9, 10, 28});
        Fill<BenchAction>({11, 12, 13, 14, 27});
        Fill<BenchAnim>({15});
        Fill<BenchPhysic>({17, 19, 20, 24});
        Fill<BenchLite>({21});
    }
};

using PipelineRuntime = BenchTaskThreads;

void SetPipelineDone(void* flag) { static_cast<std::atomic<int>*>(flag)->store(1, std::memory_order_release); }

void BM_WorldPipelineFrame(benchmark::State& state) {
    Memory::BootstrapStart();
    {
        PipelineBenchWorld bench;
        World* w = bench.world.get();
        std::atomic<int> done{0};
        JoinTask root("Join");
        CallbackTask end("EndFrame");
        end.SetCallback(Delegate::Function(&SetPipelineDone, &done));
        PipelineRuntime runtime(int(state.range(0)));
        w->GetUpdateTasks()->SetParticleThread(runtime.First());
        int64_t hooks = 0;
        for (auto _ : state) {
            root.ClearSuccessors();
            Task* prev = w->ChainUpdateWorldComponent(&root);
            prev = w->ChainUpdatePreAI(prev);
            prev = w->ChainUpdateCullFlags(prev);
            prev = w->ChainUpdateAI(prev);
            prev = w->ChainAfterUpdate(prev);
            prev = w->ChainUpdateAction(prev);
            prev = w->ChainUpdateSkeleton(prev);
            prev = w->ChainAfterPhysic(prev);
            prev = w->ChainUpdateAfterSkeleton(prev);
            prev->AddSuccessor(&end);
            const int64_t before = g_pipelineHooks.load();
            root.Start();
            while (done.load(std::memory_order_acquire) == 0)
                std::this_thread::yield();
            done.store(0, std::memory_order_relaxed);
            hooks = g_pipelineHooks.load() - before;
            while (end.GetHandouts() != 0)
                std::this_thread::yield();
        }
        state.counters["calls"] = double(hooks);
    }
    Memory::BootstrapStop();
}
BENCHMARK(BM_WorldPipelineFrame)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same calls: one parallel loop per list task of the frame, in stage order.
void BM_TbbParallelForPerList(benchmark::State& state) {
    Memory::BootstrapStart();
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
        PipelineBenchWorld bench;
        // 32 loops of 1,000 calls: the frame's list tasks that have items.
        constexpr int kLoops = 32;
        std::vector<Component*> items;
        for (int i = 0; i < kPerList; ++i)
            items.push_back(bench.components[size_t(i)].get());
        for (auto _ : state)
            for (int loop = 0; loop < kLoops; ++loop)
                tbb::parallel_for(0, kPerList, [&](int i) { items[size_t(i)]->UpdateAfter(); });
        state.counters["calls"] = double(kLoops * kPerList);
    }
    Memory::BootstrapStop();
}
BENCHMARK(BM_TbbParallelForPerList)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
