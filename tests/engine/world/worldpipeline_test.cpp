// One frame of the world update pipeline over 0-3 worlds, driven the way the engine
// loop chains it: every hook records (stage, world, the thread's current world), and
// the trace is reduced to the order in which (stage, world) blocks appeared.

#include "ai/aicomponent.h"
#include "anim/actioncomponent.h"
#include "anim/animcomponent.h"
#include "anim/skeletoncomponent.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/physic/literagdollcomponent.h"
#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/task/jointask.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "engine/world/worldupdatetasks.h"
#include "graphic/fxmanager.h"
#include "graphic/graphicworld.h"
#include "graphic/particlesysteminstancedata.h"
#include "graphic/viewsurface.h"
#include "kestle/thread/threadcontext.h"
#include "../task/tasktestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum PipelineStage { kStageWorldComponents, kStagePreAI, kStageCullFlags, kStageAI, kStageAfterUpdate, kStageAction, kStageSkeleton, kStageAfterPhysic, kStageAfterSkeleton };
const char* const kPipelineStageNames[] = {"WorldComponents", "PreAI",  "CullFlags",   "AI",          "AfterUpdate",
                                   "Action",          "Skeleton", "AfterPhysic", "AfterSkeleton"};

struct PipelineLog {
    struct Entry {
        int sequence;
        int stage;
        int world;
        std::string hook;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    std::atomic<int> next{0};
    std::atomic<int> wrongWorld{0};

    void Note(int stage, int world, const World* expectedThreadWorld, const char* hook) {
        if (Engine::ThreadContext::GetWorld() != expectedThreadWorld)
            ++wrongWorld;
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back({next++, stage, world, hook});
    }
    // "stage:world" blocks in the order they first appeared, and whether any block
    // came back after another had started (a block split in two).
    std::string Blocks(bool* split) {
        std::lock_guard<std::mutex> lock(mutex);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
        std::string text;
        std::vector<std::pair<int, int>> seen;
        *split = false;
        for (const Entry& e : entries) {
            const std::pair<int, int> key{e.stage, e.world};
            if (!seen.empty() && seen.back() == key)
                continue;
            if (std::find(seen.begin(), seen.end(), key) != seen.end())
                *split = true;
            seen.push_back(key);
            text += std::string(kPipelineStageNames[e.stage]) + ":" + std::to_string(e.world) + " ";
        }
        return text;
    }
    int IndexOf(int world, const char* hook) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Entry& e : entries)
            if (e.world == world && e.hook == hook)
                return e.sequence;
        return -1;
    }
    int Count(int world, const char* hook) {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.world == world && e.hook == hook; }));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        entries.clear();
    }
};

struct PipelineRecording {
    PipelineLog* log = nullptr;
    int world = 0;
    World* owner = nullptr;
    void Note(int stage, const char* hook) { log->Note(stage, world, owner, hook); }
};

struct PipelineRecComponent : Component, PipelineRecording {
    void UpdatePreAI() override { Note(kStagePreAI, "PreAI"); }
    void UpdatePreAISingleThreaded() override { Note(kStagePreAI, "PreAISingle"); }
    void UpdateAfterPhysics() override { Note(kStageAfterPhysic, "AIAfterPhysics"); }
    void UpdateAfter() override { Note(kStageAfterUpdate, "UpdateAfter"); }
    void DispatchAnimEvents() override { Note(kStageAction, "DispatchAnimEvents"); }
};
struct PipelineRecAI : AIComponent, PipelineRecording {
    void UpdateAISingleThreaded() override { Note(kStageAI, "AISingle"); }
    void UpdateAIMultiThreaded() override { Note(kStageAI, "AIMulti"); }
    void UpdateAIInteraction() override { Note(kStageAI, "AIInteraction"); }
};
struct PipelineRecAction : ActionComponent, PipelineRecording {
    void UpdateBeginAnimate() override { Note(kStageAction, "BeginAnimate"); }
    void AdjustTime() override { Note(kStageAction, "AdjustTime"); }
    void UpdateDisplacement() override { Note(kStageAction, "Displacement"); }
    void UpdateSynchedDisplacement() override { Note(kStageAction, "SynchedDisplacement"); }
    void UpdateEvents() override { Note(kStageAction, "Events"); }
    void UpdateBones() override { Note(kStageAction, "Bones"); }
    void PostUpdate() override { Note(kStageAction, "ActionPostUpdate"); }
};
struct PipelineRecAnim : AnimComponent, PipelineRecording {
    void UpdateAnimation() override { Note(kStageAction, "Animation"); }
};
struct PipelineRecPhysic : PhysicComponent, PipelineRecording {
    void GatherActionData(ActionComponent*) override { Note(kStageAction, "GatherActionData"); }
    void BeforeSimulation() override { Note(kStageAction, "BeforeSimulation"); }
    void AfterSimulation() override { Note(kStageAction, "AfterSimulation"); }
    void AfterAnimation() override { Note(kStageAction, "AfterAnimation"); }
    void UpdateBroadphase() override { Note(kStageAction, "Broadphase"); }
};
struct PipelineRecSkeleton : SkeletonComponent, PipelineRecording {
    int updateStage = kStageSkeleton;
    void Update(bool full) override { Note(updateStage, full ? "SkeletonUpdate" : "SkeletonInteraction"); }
    void PostUpdate1() override { Note(kStageAfterSkeleton, "Post1"); }
    void PostUpdate2() override { Note(kStageAfterSkeleton, "Post2"); }
    void PostUpdate3() override { Note(kStageAfterSkeleton, "Post3"); }
    void PostUpdate4() override { Note(kStageAfterSkeleton, "Post4"); }
};
struct PipelineRecLite : LiteRagdollComponent, PipelineRecording {
    void Update() override { Note(kStageSkeleton, "LiteRagdoll"); }
};
struct PipelineRecParticle : ParticleSystemInstanceData, PipelineRecording {
    // The shadow test runs without the world hooks.
    void DoShadowTest() override { log->Note(kStageAfterSkeleton, world, nullptr, "ShadowTest"); }
};
struct PipelineRecEntity : Entity, PipelineRecording {
    void UpdateCullingFlags(const CullingParameters*) override { Note(kStageCullFlags, "CullFlags"); }
};

// One world with a recording component in every update list the pipeline reads.
struct PipelineWorld {
    World world;
    PipelineLog* log;
    int index;
    std::vector<std::unique_ptr<Component>> components;
    PipelineRecEntity entity;
    PipelineRecSkeleton interactionSkeleton;
    PipelineRecParticle particle;
    Graphic::GraphicWorld* graphic = new Graphic::GraphicWorld;
    PhysicWorld physics{nullptr};
    System::Delegate update;
    Graphic::View view;

    template <typename T>
    T* Add(std::initializer_list<int> lists) {
        auto component = std::make_unique<T>();
        component->log = log;
        component->world = index;
        component->owner = &world;
        component->SetEnabled(true);
        T* raw = component.get();
        for (int list : lists)
            world.GetEntityManager().AddToUpdateList(raw, list);
        components.push_back(std::move(component));
        return raw;
    }

    PipelineWorld(PipelineLog* l, int i, bool lists) : log(l), index(i) {
        world.SetGraphicWorld(graphic);
        world.SetPhysicWorld(&physics);
        for (PipelineRecording* r : std::initializer_list<PipelineRecording*>{&entity, &interactionSkeleton, &particle}) {
            r->log = log;
            r->world = index;
            r->owner = &world;
        }
        update = System::Delegate::Function(
            [](void* self) {
                auto* t = static_cast<PipelineWorld*>(self);
                t->log->Note(kStageWorldComponents, t->index, &t->world, "WorldComponents");
            },
            this);
        world.AddToSet(&update);
        view.world = &world;
        if (!lists)
            return;
        Add<PipelineRecComponent>({0, 1, 5, 16, 25, 26});
        Add<PipelineRecAI>({2, 3, 4});
        Add<PipelineRecSkeleton>({6, 7, 8, 9, 10});
        Add<PipelineRecSkeleton>({28})->updateStage = kStageAction;
        Add<PipelineRecAction>({11, 12, 13, 14, 27});
        Add<PipelineRecAnim>({15});
        Add<PipelineRecPhysic>({17, 18, 19, 20, 24});
        Add<PipelineRecLite>({21});
        world.AddToEntityArray(&entity);
        interactionSkeleton.log = log;
        entity.AddComponent(&interactionSkeleton);
        world.GetSkeletonInteractionSet().QueueAdd(&entity);
        graphic->GetParticleInstances().PushBack(&particle);
    }
    ~PipelineWorld() { world.SetGraphicWorld(nullptr); }
};

// The engine loop's side of a frame: its own tasks and the per-frame chaining.
struct PipelineFrameDriver {
    TaskTest::Recorder recorder;
    System::JoinTask root{"Join"};
    System::JoinTask dispatch{"StepDispatchEvents"};
    System::JoinTask camera{"UpdateCamera"};
    System::JoinTask aiEngine{"AIEngineUpdate"};
    System::JoinTask afterAIAndSkel{"AfterAIAndSkel"};
    TaskTest::RecordTask managers{&recorder, "ActionManagerUpdate"};
    TaskTest::RecordTask end{&recorder, "EndFrame"};
    Kestle::Event done;
    System::Task* managersAfter = nullptr;

    PipelineFrameDriver() {
        done.Create(false, true);
        end.extra = [this] { done.Set(); };
    }

    void Run(const std::vector<World*>& worlds, World* current) {
        for (System::Task* t : std::initializer_list<System::Task*>{&root, &dispatch, &camera, &aiEngine, &afterAIAndSkel,
                                                                   &managers})
            t->ClearSuccessors();
        if (managersAfter)
            managersAfter->RemoveSuccessor(&managers);
        System::Task* prev = &root;
        for (World* w : worlds)
            prev = w->ChainUpdateWorldComponent(prev);
        prev = prev->AddSuccessor(&dispatch);
        for (World* w : worlds)
            prev = w->ChainUpdatePreAI(prev);
        prev = prev->AddSuccessor(&camera);
        for (World* w : worlds)
            prev = w->ChainUpdateCullFlags(prev);
        prev = prev->AddSuccessor(&aiEngine);
        for (World* w : worlds)
            prev = w->ChainUpdateAI(prev);
        for (World* w : worlds)
            prev = w->ChainAfterUpdate(prev);
        for (World* w : worlds)
            if (w->IsNotPaused())
                prev = w->ChainUpdateAction(prev);
        for (World* w : worlds)
            if (!w->IsNotPaused())
                prev = w->ChainPausedFXUpdate(prev);
        for (World* w : worlds)
            prev = w->ChainUpdateSkeleton(prev);
        for (World* w : worlds)
            prev = w->ChainAfterPhysic(prev);
        for (World* w : worlds)
            prev = w->ChainUpdateAfterSkeleton(prev);
        prev->AddSuccessor(&afterAIAndSkel);
        managersAfter = current ? current->GetSkeletonPostUpdate4Task() : static_cast<System::Task*>(&afterAIAndSkel);
        managersAfter->AddSuccessor(&managers);
        afterAIAndSkel.AddSuccessor(&end);
        managers.AddSuccessor(&end);
        root.Start();
        done.Wait();
        done.Reset();
    }
};

struct PipelineScenario {
    const char* name;
    int worlds;
    bool lists;
    int pausedWorld;   // -1: none
    bool unpauseAfter; // second frame with the world unpaused
    int currentWorld;  // -1: none
};

std::string PipelineExpectedBlocks(int worlds, int paused, bool lists) {
    std::string text;
    for (int stage = 0; stage <= kStageAfterSkeleton; ++stage)
        for (int w = 0; w < worlds; ++w) {
            if (w == paused)
                continue;
            // Only the world-components stage runs without listed components.
            if (!lists && stage != kStageWorldComponents)
                continue;
            text += std::string(kPipelineStageNames[stage]) + ":" + std::to_string(w) + " ";
        }
    return text;
}

TEST(WorldPipeline, OneFrameRunsEveryStageInOrderWorldByWorld) {
    const PipelineScenario scenarios[] = {
        {"no world", 0, true, -1, false, -1},     {"one world", 1, true, -1, false, 0},
        {"two worlds", 2, true, -1, false, 1},    {"three worlds, no current", 3, true, -1, false, -1},
        {"paused second", 3, true, 1, true, 0},   {"empty lists", 2, false, -1, false, 0},
    };
    for (uint32_t threads : {1u, 2u, 8u}) {
        for (const PipelineScenario& s : scenarios) {
            SCOPED_TRACE(testing::Message() << s.name << ", " << threads << " threads");
            PipelineLog log;
            std::vector<std::unique_ptr<PipelineWorld>> worlds;
            std::vector<World*> order;
            for (int i = 0; i < s.worlds; ++i) {
                worlds.push_back(std::make_unique<PipelineWorld>(&log, i, s.lists));
                order.push_back(&worlds.back()->world);
            }
            Graphic::ViewSurface surface;
            for (auto& w : worlds)
                surface.GetViews().PushBack(&w->view);
            Graphic::GetViewSurfaces().PushBack(&surface);
            if (s.pausedWorld >= 0) {
                order[size_t(s.pausedWorld)]->GetClock().Lock();
                order[size_t(s.pausedWorld)]->GetClock().Advance(33.0f);
            }
            PipelineFrameDriver driver;
            World* current = s.currentWorld >= 0 ? order[size_t(s.currentWorld)] : nullptr;
            {
                TaskTest::Threads pool(threads);
                for (auto& w : worlds)
                    w->world.GetUpdateTasks()->SetParticleThread(pool[0]);
                driver.Run(order, current);

                bool split = false;
                EXPECT_EQ(log.Blocks(&split), PipelineExpectedBlocks(s.worlds, s.pausedWorld, s.lists));
                EXPECT_FALSE(split) << "a stage of one world interleaved with another";
                EXPECT_EQ(log.wrongWorld.load(), 0);
                for (int i = 0; i < s.worlds; ++i) {
                    const bool paused = i == s.pausedWorld;
                    EXPECT_EQ(worlds[size_t(i)]->world.GetFXManager()->GetUpdateCount(), 1u) << "world " << i;
                    EXPECT_EQ(worlds[size_t(i)]->physics.GetStepCount(), paused ? 0u : 1u);
                    if (!s.lists || paused)
                        continue;
                    // The partial order inside the action group.
                    EXPECT_LT(log.IndexOf(i, "GatherActionData"), log.IndexOf(i, "BeforeSimulation"));
                    EXPECT_LT(log.IndexOf(i, "AfterAnimation"), log.IndexOf(i, "BeforeSimulation"));
                    EXPECT_LT(log.IndexOf(i, "BeforeSimulation"), log.IndexOf(i, "Broadphase"));
                    EXPECT_LT(log.IndexOf(i, "ActionPostUpdate"), log.IndexOf(i, "Animation"));
                    EXPECT_LT(log.IndexOf(i, "Animation"), log.IndexOf(i, "DispatchAnimEvents"));
                    EXPECT_LT(log.IndexOf(i, "Post1"), log.IndexOf(i, "Post4"));
                    EXPECT_EQ(log.Count(i, "SkeletonInteraction"), 1);
                    EXPECT_EQ(log.Count(i, "ActionPostUpdate"), 2) << "bones and bones-for-ragdoll copies";
                    EXPECT_EQ(log.Count(i, "ShadowTest"), 1);
                }
                EXPECT_EQ(driver.managers.runs.load(), 1);

                if (s.unpauseAfter) {
                    log.Clear();
                    World* w = order[size_t(s.pausedWorld)];
                    w->GetClock().Unlock();
                    w->GetClock().Advance(33.0f);
                    driver.Run(order, current);
                    EXPECT_EQ(log.Blocks(&split), PipelineExpectedBlocks(s.worlds, -1, s.lists));
                    EXPECT_EQ(w->GetFXManager()->GetUpdateCount(), 2u) << "its FXUpdate ran, not the paused one twice";
                    EXPECT_EQ(worlds[size_t(s.pausedWorld)]->physics.GetStepCount(), 1u);
                }
                while (driver.end.GetHandouts() != 0 || driver.managers.GetHandouts() != 0)
                    Kestle::Sleep(0);
            }
            Graphic::GetViewSurfaces().RemoveValue(&surface);
        }
    }
}

} // namespace
