// The frame graph's shape: two chains from BeginFrame joined in EndFrame, three
// branches routing the engine chain to the EndEngineFrame join, and a world pipeline
// of conditional groups linked into the graph every frame and unlinked at its end.

#include "engine/task/branchingtask.h"
#include "engine/task/jointask.h"
#include "engine/task/taskgroup.h"
#include "tasktestsupport.h"

#include "kestle/thread/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace System;

namespace {

constexpr int kGroups = 9;

struct TestWorld {
    explicit TestWorld(struct Frame* frame);
    ConditionalTaskGroup groups[kGroups];
    std::unique_ptr<CallbackTask> bodies[kGroups];
    std::atomic<bool> paused{false};
    std::atomic<int> bodyRuns{0};
};

struct Frame {
    enum Mode { kRunning, kStopped, kStopAfterCheck };

    CallbackTask beginFrame{"Engine::BeginFrame"}, beginGraphicFrame{"Graphic::BeginGraphicFrame"},
        graphicFrame{"Graphic::GraphicFrame"}, endGraphicFrame{"Graphic::EndGraphicFrame"},
        beginEngineFrame{"Engine::BeginEngineFrame"}, universe{"Engine::UniverseComponentStep"},
        preActionStep{"Engine::PreActionStep"}, preActionWorldStep{"Engine::PreActionWorldStep"},
        step{"Engine::Step"}, vesk{"Vesk::VeskStep"}, sound{"Sound::Update"}, tracking{"EngineLoop::UpdateTracking"},
        camera{"Ai::UpdateCamera"}, loopStep{"Engine::EngineLoop::Step"}, preWorlds{"Engine::StepPreWorlds"},
        dispatch{"Engine::StepDispatchEvents"}, avoidance{"Ai::AvoidanceManagerUpdate"},
        action{"Anim::ActionManagerUpdate"}, accomplishment{"Ai::AccomplishmentManagerUpdate"},
        endEngineFrame{"Graphic::EndEngineFrame"}, endFrame{"Engine::EndFrame"};
    BranchingTask checkStop{"CheckEngineStop"}, preStepBranch, stoppedPreStepBranch{"EngineStoppedPreStepBranch"};
    ParallelTaskGroup menus{"MenusAndSounds"}, endGroup;
    JoinTask afterAIAndSkel{"AfterAIAndSkel"}, worldChainHead;

    std::vector<std::unique_ptr<TestWorld>> worlds;
    uint32_t linkedWorlds = 0;
    std::atomic<bool> stopped{false}, sampledStopped{false};
    Mode mode = kRunning;
    int frames = 0, target = 0;
    std::atomic<int> pinnedFaults{0}, worldTasksWhileStopped{0}, linkedFrames{0};
    TaskTest::AllocationCounter* allocations = nullptr;
    Kestle::Event done;

    template <void (Frame::*M)()>
    void Bind(CallbackTask& task, int32_t role) {
        task.SetCallback(Delegate::Member<Frame, M>(this));
        task.SetThreadRole(role);
    }
    void Nothing() {}
    bool IsQuiet() {
        for (CallbackTask* t : {&beginFrame, &beginGraphicFrame, &graphicFrame, &endGraphicFrame, &beginEngineFrame,
                                &universe, &preActionStep, &preActionWorldStep, &step, &vesk, &sound, &tracking,
                                &camera, &loopStep, &preWorlds, &dispatch, &avoidance, &action, &accomplishment,
                                &endEngineFrame, &endFrame})
            if (t->GetHandouts() != 0 || t->GetWorking() != 0)
                return false;
        for (auto& w : worlds)
            for (auto& b : w->bodies)
                if (b->GetHandouts() != 0 || b->GetWorking() != 0)
                    return false;
        return true;
    }
    void CheckPinned() {
        if (ThreadLocal::Get(Thread::kTaskIndexWord) != 0)
            ++pinnedFaults;
    }
    void OnBeginEngineFrame() { sampledStopped = stopped.load(); }
    void OnUniverse() {
        if (mode == kStopAfterCheck)
            stopped = true;
    }
    void OnPreActionStep() { sampledStopped = stopped.load(); }
    void OnPreActionWorldStep() { sampledStopped = false; }
    bool IsStopped() { return stopped; }
    bool IsSampledStopped() { return sampledStopped; }

    void Wire(TaskThread* thread0) {
        beginFrame.AddSuccessor(&beginGraphicFrame);
        beginFrame.AddSuccessor(&beginEngineFrame);
        beginGraphicFrame.AddSuccessor(&graphicFrame)->AddSuccessor(&endGraphicFrame)->AddSuccessor(&endFrame);
        beginEngineFrame.AddSuccessor(&checkStop);
        checkStop.SetCondition(Delegate::MemberCondition<Frame, &Frame::IsStopped>(this), &endEngineFrame, &universe);
        universe.AddSuccessor(&preActionStep)->AddSuccessor(&step);
        step.AddSuccessor(&preStepBranch);
        step.AddSuccessor(menus.Entry());
        preStepBranch.SetCondition(Delegate::MemberCondition<Frame, &Frame::IsSampledStopped>(this), &endEngineFrame,
                                   &preActionWorldStep);
        preActionWorldStep.AddSuccessor(&preWorlds);
        preWorlds.AddSuccessor(&endEngineFrame);
        preWorlds.AddSuccessor(&loopStep);
        loopStep.AddSuccessor(&endEngineFrame);
        dispatch.AddSuccessor(&endEngineFrame);
        afterAIAndSkel.AddSuccessor(&endEngineFrame);
        menus.Add(&vesk);
        menus.Add(&sound);
        menus.Exit()->AddSuccessor(&stoppedPreStepBranch);
        stoppedPreStepBranch.SetCondition(Delegate::MemberCondition<Frame, &Frame::IsSampledStopped>(this),
                                          &endEngineFrame, &loopStep);
        endGroup.Exit()->AddSuccessor(&endEngineFrame);
        for (CallbackTask* t : {&avoidance, &action, &accomplishment}) {
            endGroup.Add(t);
            t->AddSuccessor(&endEngineFrame);
        }
        endEngineFrame.AddSuccessor(&tracking)->AddSuccessor(&endFrame);

        for (CallbackTask* t : {&beginFrame, &beginGraphicFrame, &graphicFrame}) {
            t->SetPinnedThread(thread0);
            t->SetCallback(Delegate::Member<Frame, &Frame::CheckPinned>(this));
        }
        beginFrame.SetThreadRole(0);
        beginGraphicFrame.SetThreadRole(1);
        graphicFrame.SetThreadRole(1);
        for (CallbackTask* t : {&endGraphicFrame, &step, &vesk, &sound, &tracking, &camera, &preWorlds, &dispatch,
                                &avoidance, &action, &accomplishment, &endEngineFrame})
            Bind<&Frame::Nothing>(*t, 0);
        Bind<&Frame::OnBeginEngineFrame>(beginEngineFrame, 0);
        Bind<&Frame::OnUniverse>(universe, 0);
        Bind<&Frame::OnPreActionStep>(preActionStep, 0);
        Bind<&Frame::OnPreActionWorldStep>(preActionWorldStep, 0);
        Bind<&Frame::LinkWorlds>(loopStep, 0);
        Bind<&Frame::OnEndFrame>(endFrame, 255);
    }

    void LinkWorlds() {
        ++linkedFrames;
        if (stopped)
            ++worldTasksWhileStopped;
        // N, 0, 1 .. N-1 worlds, varying per frame; the first frame links them all.
        linkedWorlds = uint32_t((frames + int(worlds.size())) % int(worlds.size() + 1));
        Task* p = &worldChainHead;
        auto chain = [&](int g) {
            for (uint32_t w = 0; w < linkedWorlds; ++w)
                p = worlds[w]->groups[g].ChainAfter(p);
        };
        chain(0);
        p = p->AddSuccessor(&dispatch);
        chain(1);
        p = p->AddSuccessor(&camera);
        for (int g = 2; g < kGroups; ++g)
            chain(g);
        p->AddSuccessor(&afterAIAndSkel);
        afterAIAndSkel.AddSuccessor(&avoidance);
        afterAIAndSkel.AddSuccessor(&action);
        afterAIAndSkel.AddSuccessor(&accomplishment);
        loopStep.AddSuccessor(&worldChainHead);
        loopStep.Prepare(true, &loopStep);
        loopStep.ReleaseSuccessors();
    }

    void Unlink() {
        worldChainHead.ClearSuccessors();
        dispatch.ClearSuccessors();
        camera.ClearSuccessors();
        afterAIAndSkel.ClearSuccessors();
        for (uint32_t w = 0; w < linkedWorlds; ++w)
            for (int g = 0; g < kGroups; ++g)
                worlds[w]->groups[g].Exit()->ClearSuccessors();
        loopStep.ClearSuccessors();
        loopStep.AddSuccessor(&endEngineFrame);
        dispatch.AddSuccessor(&endEngineFrame);
        afterAIAndSkel.AddSuccessor(&endEngineFrame);
        linkedWorlds = 0;
    }

    void OnEndFrame() {
        Unlink();
        ++frames;
        if (frames == 2 && allocations)
            allocations->armed = true;
        if (mode == kStopAfterCheck)
            stopped = false;
        for (size_t w = 0; w < worlds.size(); ++w)
            worlds[w]->paused = (frames + int(w)) % 3 == 0;
        if (frames < target)
            beginFrame.Start();
        else
            done.Set();
    }
};

TestWorld::TestWorld(Frame* frame) {
    for (int g = 0; g < kGroups; ++g) {
        bodies[g] = std::make_unique<CallbackTask>("World::Group");
        bodies[g]->SetCallback(Delegate::Function(
            [](void* w) {
                auto* world = static_cast<TestWorld*>(w);
                ++world->bodyRuns;
            },
            this));
        groups[g].Add(bodies[g].get());
        groups[g].SetCondition(
            Delegate::Condition([](void* w) { return !static_cast<TestWorld*>(w)->paused.load(); }, this));
    }
    (void)frame;
}

void RunFrames(uint32_t threads, Frame::Mode mode, int target) {
    SCOPED_TRACE(testing::Message() << threads << " threads, mode " << int(mode));
    // The counting layer goes in before the threads start and out after they end:
    // the threads read the memory chain without a lock.
    TaskTest::AllocationCounter allocations;
    TaskTest::Threads pool(threads);
    TaskTest::AssertRecorder asserts;
    auto frame = std::make_unique<Frame>();
    frame->done.Create(false, false);
    frame->mode = mode;
    frame->stopped = mode == Frame::kStopped;
    frame->target = target;
    for (int w = 0; w < 3; ++w)
        frame->worlds.push_back(std::make_unique<TestWorld>(frame.get()));
    frame->Wire(pool[0]);
    frame->allocations = &allocations;
    frame->beginFrame.Start();
    frame->done.Wait();
    allocations.armed = false;
    // Wait until no thread still holds a hand-out of any frame task.
    while (!frame->IsQuiet())
        Kestle::Sleep(1);

    EXPECT_EQ(frame->frames, target) << "every frame reached EndFrame";
    EXPECT_EQ(frame->pinnedFaults.load(), 0) << "pinned tasks only on thread 0";
    EXPECT_EQ(asserts.Count(), 0) << "no gate-skip assertion";
    EXPECT_EQ(allocations.count.load(), 0) << "no allocation per frame after the second";
    int bodies = 0;
    for (auto& w : frame->worlds)
        bodies += w->bodyRuns;
    if (mode == Frame::kRunning) {
        EXPECT_EQ(frame->linkedFrames.load(), target);
        EXPECT_GT(bodies, 0);
    } else {
        EXPECT_EQ(frame->linkedFrames.load(), 0) << "a stopped engine chain never links the worlds";
        EXPECT_EQ(bodies, 0);
    }
}

TEST(FrameShape, EveryFrameReachesEndFrameRunningAndStopped) {
    for (uint32_t threads : {1u, 2u, 8u})
        for (Frame::Mode mode : {Frame::kRunning, Frame::kStopped, Frame::kStopAfterCheck})
            RunFrames(threads, mode, mode == Frame::kRunning ? 10000 : 2000);
}

} // namespace
