// The engine loop's frame graph on the real task runtime: golden task sets and a
// partial order per frame for running, stopped, stop-after-check, restart and quit
// frames with 0-3 worlds on 1, 2 and 8 task threads; the static graph and the linked
// world pipeline as edge sets; the DOT dump.

#include "app/application.h"
#include "camera/cameramanager.h"
#include "engine/world/universe.h"
#include "game/profile/accomplishmentmanager.h"
#include "kestle/thread/threadcontext.h"
#include "../engine/task/tasktestsupport.h"
#include "enginelooptestsupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace LoopTest;

namespace {

enum class LoopMode { kRunning, kStopped, kStopAfterCheck, kRestart };

struct LoopScenario {
    const char* name;
    LoopMode mode;
    int worlds;
    int current; // index of the current world, -1 = none
    int paused;  // index of a paused world, -1 = none
};

const LoopScenario kLoopScenarios[] = {
    {"running, no world", LoopMode::kRunning, 0, -1, -1},
    {"running, one current world", LoopMode::kRunning, 1, 0, -1},
    {"running, two worlds, current", LoopMode::kRunning, 2, 1, -1},
    {"running, three worlds, paused current", LoopMode::kRunning, 3, 1, 1},
    {"running, three worlds, none current, one paused", LoopMode::kRunning, 3, -1, 2},
    {"stopped before CheckEngineStop", LoopMode::kStopped, 2, 0, -1},
    {"stop between CheckEngineStop and PreActionStep", LoopMode::kStopAfterCheck, 2, 0, -1},
    {"world restart every third frame", LoopMode::kRestart, 3, 0, -1},
};

constexpr int kLoopFrames = 120;

struct LoopRun;

struct LoopApplication : Application {
    LoopRun* run = nullptr;
    void OnBeginFrame() override;
    void OnFrame() override;
};

struct LoopUniverse : Universe {
    Trace* trace = nullptr;
    void RestartHook1() override { trace->Note(Engine::GetFrameCount(), "Restart"); }
};

struct LoopAccomplishments : AccomplishmentManager {
    LoopRun* run = nullptr;
    void Update() override;
};

struct LoopRun {
    const LoopScenario& scenario;
    int target;
    Trace trace;
    EngineLoop* loop = nullptr;
    std::vector<std::unique_ptr<RecordingWorld>> worlds;
    std::vector<std::string> staticEdges;
    std::vector<std::string> linkedEdges; // taken once, while the pipeline is linked
    std::atomic<int> edgeMismatches{0};
    std::atomic<int> worldEdgesLeft{0};
    LoopApplication application;
    LoopUniverse universe;
    LoopAccomplishments accomplishments;

    LoopRun(const LoopScenario& s, int frames) : scenario(s), target(frames) {
        application.run = this;
        universe.trace = &trace;
        accomplishments.run = this;
    }

    void CheckUnlinked() {
        if (LoopEdges(loop) != staticEdges)
            ++edgeMismatches;
        for (auto& w : worlds) {
            WorldUpdateTasks* tasks = w->world.GetUpdateTasks();
            for (int g = 0; g < WorldUpdateTasks::kGroupCount; ++g)
                worldEdgesLeft += int(tasks->GetGroup(WorldUpdateTasks::Group(g))->Exit()->GetDependents().GetSize());
            worldEdgesLeft += int(tasks->GetPausedFXUpdateTask()->GetDependents().GetSize());
        }
    }
};

void LoopApplication::OnBeginFrame() {
    run->CheckUnlinked();
    if (run->scenario.mode == LoopMode::kStopAfterCheck)
        run->loop->ResumeEngine();
}

void LoopApplication::OnFrame() {
    const int frame = run->loop->GetFrameCount();
    if (run->scenario.mode == LoopMode::kRestart && frame % 3 == 1)
        run->loop->RequestWorldRestart();
    if (frame == run->target)
        Engine::RequestQuit();
    if (Engine::IsQuitRequested())
        Engine::Quit();
}

void LoopAccomplishments::Update() {
    if (run->loop->GetFrameCount() == 1)
        run->linkedEdges = LoopEdges(run->loop);
}

void StopAfterCheck(void* loop) { static_cast<EngineLoop*>(loop)->RequestEngineStop(); }

bool LoopIsQuiet(EngineLoop* loop) {
    for (uint32_t i = 0; i < loop->GetNodeCount(); ++i)
        if (loop->GetNode(i)->GetHandouts() != 0 || loop->GetNode(i)->GetWorking() != 0)
            return false;
    return true;
}

const std::set<std::string> kStoppedSet = {"BeginFrame",       "BeginGraphicFrame", "GraphicFrame",
                                           "EndGraphicFrame",  "BeginEngineFrame",  "EndEngineFrame",
                                           "UpdateTracking",   "EndFrame"};

std::set<std::string> ExpectedSet(const LoopScenario& s, bool restartFrame) {
    if (s.mode == LoopMode::kStopped)
        return kStoppedSet;
    if (s.mode == LoopMode::kStopAfterCheck) {
        std::set<std::string> set = kStoppedSet;
        set.insert({"UniverseComponentStep", "PreActionStep", "Step", "VeskStep", "SoundManagerUpdate"});
        return set;
    }
    std::set<std::string> set = kStoppedSet;
    set.insert({"UniverseComponentStep", "PreActionStep", "PreActionWorldStep", "Step", "VeskStep",
                "SoundManagerUpdate", "StepPreWorlds", "EngineLoopStep", "StepDispatchEvents", "UpdateCamera",
                "AccomplishmentManagerUpdate"});
    // The current world's last skeleton pass releases two managers; a paused world
    // skips that pass and with it the two managers.
    if (s.current < 0 || s.current != s.paused)
        set.insert({"AvoidanceManagerUpdate", "ActionManagerUpdate"});
    for (int w = 0; w < s.worlds; ++w)
        for (int g = 0; g < WorldUpdateTasks::kGroupCount; ++g) {
            if (g == WorldUpdateTasks::kUpdateAction && w == s.paused)
                set.insert(RecordingWorld::Label(w, "FXUpdate(PausedWorld)"));
            else
                set.insert(RecordingWorld::Label(w, kGroupLabels[g]));
        }
    if (restartFrame)
        set.insert("Restart");
    return set;
}

// The world pipeline's chain as recorded: a total order along the group entries.
std::vector<std::string> PipelineChain(const LoopScenario& s) {
    std::vector<std::string> chain{"EngineLoopStep"};
    auto groups = [&](int g) {
        for (int w = 0; w < s.worlds; ++w)
            chain.push_back(RecordingWorld::Label(w, kGroupLabels[g]));
    };
    groups(WorldUpdateTasks::kUpdateWorldComponent);
    chain.push_back("StepDispatchEvents");
    groups(WorldUpdateTasks::kUpdatePreAI);
    chain.push_back("UpdateCamera");
    groups(WorldUpdateTasks::kUpdateCullFlags);
    groups(WorldUpdateTasks::kUpdateAI);
    groups(WorldUpdateTasks::kAfterUpdate);
    for (int w = 0; w < s.worlds; ++w)
        if (w != s.paused)
            chain.push_back(RecordingWorld::Label(w, kGroupLabels[WorldUpdateTasks::kUpdateAction]));
    for (int w = 0; w < s.worlds; ++w)
        if (w == s.paused)
            chain.push_back(RecordingWorld::Label(w, "FXUpdate(PausedWorld)"));
    groups(WorldUpdateTasks::kUpdateSkeleton);
    groups(WorldUpdateTasks::kAfterPhysic);
    groups(WorldUpdateTasks::kUpdateAfterSkeleton);
    chain.push_back("AccomplishmentManagerUpdate");
    chain.push_back("EndEngineFrame");
    chain.push_back("UpdateTracking");
    chain.push_back("EndFrame");
    return chain;
}

void CheckFrameOrder(const LoopScenario& s, const std::vector<Trace::Entry>& entries, int frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    auto before = [&](const std::string& a, const std::string& b) {
        const int sa = SequenceOf(entries, a), sb = SequenceOf(entries, b);
        if (sa >= 0 && sb >= 0) {
            EXPECT_LT(sa, sb) << a << " before " << b;
        }
    };
    for (const Trace::Entry& e : entries)
        if (e.name != "BeginFrame" && e.name != "Restart")
            before("BeginFrame", e.name);
    const std::pair<const char*, const char*> kEdges[] = {
        {"BeginGraphicFrame", "GraphicFrame"},   {"GraphicFrame", "EndGraphicFrame"},
        {"EndGraphicFrame", "EndFrame"},         {"BeginEngineFrame", "UniverseComponentStep"},
        {"BeginEngineFrame", "EndEngineFrame"},  {"UniverseComponentStep", "PreActionStep"},
        {"PreActionStep", "Step"},               {"Step", "PreActionWorldStep"},
        {"Step", "VeskStep"},                    {"Step", "SoundManagerUpdate"},
        {"PreActionWorldStep", "StepPreWorlds"}, {"StepPreWorlds", "EngineLoopStep"},
        {"VeskStep", "EngineLoopStep"},          {"SoundManagerUpdate", "EngineLoopStep"},
        {"VeskStep", "EndEngineFrame"},          {"SoundManagerUpdate", "EndEngineFrame"},
        {"AvoidanceManagerUpdate", "EndEngineFrame"}, {"ActionManagerUpdate", "EndEngineFrame"},
        {"EndEngineFrame", "UpdateTracking"},    {"UpdateTracking", "EndFrame"},
    };
    for (const auto& edge : kEdges)
        before(edge.first, edge.second);
    if (s.mode == LoopMode::kRunning || s.mode == LoopMode::kRestart) {
        const std::vector<std::string> chain = PipelineChain(s);
        for (size_t i = 1; i < chain.size(); ++i)
            before(chain[i - 1], chain[i]);
        const std::string managersAfter =
            s.current >= 0 ? RecordingWorld::Label(s.current, kGroupLabels[WorldUpdateTasks::kUpdateAfterSkeleton])
                           : std::string("UpdateCamera");
        before(managersAfter, "AvoidanceManagerUpdate");
        before(managersAfter, "ActionManagerUpdate");
    }
    if (s.mode == LoopMode::kRestart)
        before("Restart", "BeginEngineFrame");
}

void RunLoopScenario(uint32_t threads, const LoopScenario& s) {
    SCOPED_TRACE(testing::Message() << threads << " threads: " << s.name);
    Engine::ResetQuitRequestForTest();
    TaskTest::Threads pool(threads);
    TaskTest::AssertRecorder asserts;
    auto run = std::make_unique<LoopRun>(s, kLoopFrames);
    EngineContext* context = EngineContext::Create();
    EngineLoop* loop = EngineLoop::Create();
    run->loop = loop;
    loop->SetFirstTaskThread(pool[0]);
    loop->BuildFrameGraph();
    run->staticEdges = LoopEdges(loop);
    LoopHooks hooks(loop, &run->trace);
    for (int w = 0; w < s.worlds; ++w) {
        run->worlds.push_back(std::make_unique<RecordingWorld>(&run->trace, loop, w));
        context->AddWorld(&run->worlds.back()->world);
    }
    if (s.paused >= 0)
        run->worlds[size_t(s.paused)]->Pause();
    if (s.current >= 0)
        context->SetCurrentWorld(&run->worlds[size_t(s.current)]->world, false, 0);
    if (s.mode == LoopMode::kStopped)
        loop->RequestEngineStop();
    if (s.mode == LoopMode::kStopAfterCheck)
        run->universe.RegisterCallback(&StopAfterCheck, loop);
    Application::Set(&run->application);
    Universe::SetInstance(&run->universe);
    AccomplishmentManager::SetInstance(&run->accomplishments);

    loop->Start();
    ASSERT_TRUE(loop->WaitForStopTimeout(120000)) << "the quit frame set the stop event";
    while (!LoopIsQuiet(loop))
        Kestle::Sleep(1);
    loop->SetRunning(false);

    EXPECT_EQ(loop->GetFrameCount(), kLoopFrames) << "no frame after the quit frame";
    EXPECT_EQ(run->trace.MaxFrame(), kLoopFrames);
    EXPECT_EQ(asserts.Count(), 0) << "no gate skipped after one of its gates opened";
    EXPECT_EQ(run->edgeMismatches.load(), 0) << "the graph is the static graph at every frame start";
    EXPECT_EQ(run->worldEdgesLeft.load(), 0) << "no world keeps an edge after unlinking";
    run->CheckUnlinked();
    EXPECT_EQ(run->edgeMismatches.load(), 0) << "and after the last frame";
    int previousEnd = -1;
    for (int frame = 1; frame <= kLoopFrames; ++frame) {
        const std::vector<Trace::Entry> entries = run->trace.Frame(frame);
        const bool restartFrame = s.mode == LoopMode::kRestart && frame > 1 && (frame - 1) % 3 == 1;
        EXPECT_EQ(Names(entries), ExpectedSet(s, restartFrame)) << "frame " << frame;
        EXPECT_EQ(entries.size(), ExpectedSet(s, restartFrame).size()) << "each task once, frame " << frame;
        CheckFrameOrder(s, entries, frame);
        const int begin = SequenceOf(entries, "BeginFrame");
        EXPECT_GT(begin, previousEnd) << "frames never overlap, frame " << frame;
        previousEnd = SequenceOf(entries, "EndFrame");
        if (testing::Test::HasFailure())
            break;
    }

    Application::Set(nullptr);
    Universe::SetInstance(nullptr);
    AccomplishmentManager::SetInstance(nullptr);
    run->worlds.clear();
    EngineLoop::Destroy();
    EngineContext::Destroy();
    Engine::ResetQuitRequestForTest();
}

TEST(EngineLoop, GoldenFrameTracesOnOneTwoAndEightThreads) {
    for (uint32_t threads : {1u, 2u, 8u})
        for (const LoopScenario& s : kLoopScenarios) {
            RunLoopScenario(threads, s);
            if (HasFatalFailure())
                return;
        }
}

const std::vector<std::string> kStaticEdges = {
    "AccomplishmentManagerUpdate->EndEngineFrame",
    "AccomplishmentManagerUpdate->EndOfFrameGroupEnd",
    "ActionManagerUpdate->EndEngineFrame",
    "ActionManagerUpdate->EndOfFrameGroupEnd",
    "AfterAIAndSkel->EndEngineFrame",
    "AvoidanceManagerUpdate->EndEngineFrame",
    "AvoidanceManagerUpdate->EndOfFrameGroupEnd",
    "BeginEngineFrame->CheckEngineStop",
    "BeginFrame->BeginEngineFrame",
    "BeginFrame->BeginGraphicFrame",
    "BeginGraphicFrame->GraphicFrame",
    "CheckEngineStop-F->UniverseComponentStep",
    "CheckEngineStop-T->EndEngineFrame",
    "EndEngineFrame->UpdateTracking",
    "EndGraphicFrame->EndFrame",
    "EndOfFrameGroup->AccomplishmentManagerUpdate",
    "EndOfFrameGroup->ActionManagerUpdate",
    "EndOfFrameGroup->AvoidanceManagerUpdate",
    "EndOfFrameGroupEnd->EndEngineFrame",
    "EngineLoopStep->EndEngineFrame",
    "EngineStoppedPreStepBranch-F->EngineLoopStep",
    "EngineStoppedPreStepBranch-T->EndEngineFrame",
    "GraphicFrame->EndGraphicFrame",
    "MenusAndSounds->SoundManagerUpdate",
    "MenusAndSounds->VeskStep",
    "MenusAndSoundsEnd->EngineStoppedPreStepBranch",
    "PreActionStep->Step",
    "PreActionWorldStep->StepPreWorlds",
    "PreStepBranch-F->PreActionWorldStep",
    "PreStepBranch-T->EndEngineFrame",
    "SoundManagerUpdate->MenusAndSoundsEnd",
    "Step->MenusAndSounds",
    "Step->PreStepBranch",
    "StepDispatchEvents->EndEngineFrame",
    "StepPreWorlds->EndEngineFrame",
    "StepPreWorlds->EngineLoopStep",
    "UniverseComponentStep->PreActionStep",
    "UpdateTracking->EndFrame",
    "VeskStep->MenusAndSoundsEnd",
};

TEST(EngineLoop, StaticGraphNamesRolesAndThreads) {
    TaskTest::Threads pool(1);
    EngineLoop loop;
    loop.SetFirstTaskThread(pool[0]);
    EXPECT_FALSE(loop.IsGraphWired());
    loop.BuildFrameGraph();
    EXPECT_TRUE(loop.IsGraphWired());
    EXPECT_EQ(LoopEdges(&loop), kStaticEdges);
    EXPECT_EQ(loop.GetFrameGate().GetSize(), 1u);
    EXPECT_EQ(loop.GetFrameGate().GetTasks()[0], loop.GetEndFrameTask());

    struct Row {
        const char* label;
        const char* name;          // null: nameless (the task runtime's "unnamed")
        const char* profilingName; // null: none
        int32_t role;
        bool firstThread;
    };
    const Row kRows[] = {
        {"BeginFrame", "BeginFrame", "Engine::BeginFrame", 0, true},
        {"BeginGraphicFrame", "BeginGraphicFrame", "Graphic::BeginGraphicFrame", 1, true},
        {"GraphicFrame", "GraphicFrame", "Graphic::GraphicFrame", 1, true},
        {"EndGraphicFrame", "EndGraphicFrame", "Graphic::EndGraphicFrame", 255, false},
        {"BeginEngineFrame", "BeginEngineFrame", "Engine::BeginEngineFrame", 0, false},
        {"CheckEngineStop", "CheckEngineStop", "CheckEngineStop", 255, false},
        {"PreStepBranch", nullptr, nullptr, 255, false},
        {"Step", "Step", "Engine::Step", 0, false},
        {"EngineLoopStep", "Step", "Engine::EngineLoop::Step", 0, false},
        {"MenusAndSounds", "MenusAndSounds", "MenusAndSounds", 255, false},
        {"EndOfFrameGroup", nullptr, nullptr, 255, false},
        {"WorldChainHead", nullptr, nullptr, 255, false},
        {"AfterAIAndSkel", "AfterAIAndSkel", "AfterAIAndSkel", 255, false},
        {"EngineStoppedPreStepBranch", "EngineStoppedPreStepBranch", "EngineStoppedPreStepBranch", 255, false},
        {"UpdateTracking", "UpdateTracking", "EngineLoop::UpdateTracking", 0, false},
        {"UpdateCamera", "UpdateCamera", "Ai::UpdateCamera", 0, false},
        {"StepDispatchEvents", "StepDispatchEvents", "Engine::StepDispatchEvents", 0, false},
        {"SoundManagerUpdate", "SoundManagerUpdate", "Sound::Update", 0, false},
        {"EndEngineFrame", "EndEngineFrame", "Graphic::EndEngineFrame", 0, false},
        {"EndFrame", "EndFrame", "Engine::EndFrame", 255, false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.label);
        System::Task* task = nullptr;
        for (uint32_t i = 0; i < kNodeLabelCount; ++i)
            if (std::string(kNodeLabels[i]) == row.label)
                task = loop.GetNode(i);
        ASSERT_NE(task, nullptr);
        if (row.name)
            EXPECT_STREQ(task->GetName(), row.name);
        else
            EXPECT_EQ(task->GetName(), nullptr);
        if (row.profilingName)
            EXPECT_STREQ(task->GetProfilingName(), row.profilingName);
        else
            EXPECT_EQ(task->GetProfilingName(), nullptr);
        EXPECT_EQ(task->GetThreadRole(), row.role);
        EXPECT_EQ(task->GetPinnedThread(), row.firstThread ? pool[0] : nullptr);
    }
}

// The pipeline as linked in a frame, captured by the accomplishment manager's update.
TEST(EngineLoop, LinkedPipelineWithNoWorldAndWithACurrentWorld) {
    for (int worlds : {0, 1}) {
        SCOPED_TRACE(worlds);
        const LoopScenario s{"linked", LoopMode::kRunning, worlds, worlds - 1, -1};
        Engine::ResetQuitRequestForTest();
        TaskTest::Threads pool(2);
        auto run = std::make_unique<LoopRun>(s, 1);
        EngineContext* context = EngineContext::Create();
        EngineLoop* loop = EngineLoop::Create();
        run->loop = loop;
        loop->SetFirstTaskThread(pool[0]);
        loop->BuildFrameGraph();
        run->staticEdges = LoopEdges(loop);
        for (int w = 0; w < worlds; ++w) {
            run->worlds.push_back(std::make_unique<RecordingWorld>(&run->trace, loop, w));
            context->AddWorld(&run->worlds.back()->world);
            context->SetCurrentWorld(&run->worlds.back()->world, false, 0);
        }
        Application::Set(&run->application);
        AccomplishmentManager::SetInstance(&run->accomplishments);
        loop->Start();
        ASSERT_TRUE(loop->WaitForStopTimeout(60000));
        while (!LoopIsQuiet(loop))
            Kestle::Sleep(1);
        std::vector<std::string> expected = kStaticEdges;
        expected.push_back("EngineLoopStep->WorldChainHead");
        if (worlds == 0) {
            expected.insert(expected.end(), {"WorldChainHead->StepDispatchEvents", "StepDispatchEvents->UpdateCamera",
                                             "UpdateCamera->AfterAIAndSkel", "AfterAIAndSkel->AvoidanceManagerUpdate",
                                             "AfterAIAndSkel->ActionManagerUpdate",
                                             "AfterAIAndSkel->AccomplishmentManagerUpdate"});
        } else {
            // The world's groups sit between the loop's nodes; the current world's last
            // skeleton pass (not a loop node) releases avoidance and action.
            expected.insert(expected.end(), {"WorldChainHead->ext", "StepDispatchEvents->ext", "UpdateCamera->ext",
                                             "AfterAIAndSkel->AccomplishmentManagerUpdate"});
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(run->linkedEdges, expected);
        EXPECT_EQ(LoopEdges(loop), kStaticEdges) << "unlinked again after the frame";
        Application::Set(nullptr);
        AccomplishmentManager::SetInstance(nullptr);
        run->worlds.clear();
        EngineLoop::Destroy();
        EngineContext::Destroy();
        Engine::ResetQuitRequestForTest();
    }
}

TEST(EngineLoop, DotDumpNamesEveryNodeAndBranchSide) {
    EngineLoop loop;
    loop.BuildFrameGraph();
    TaskTest::TraceRecorder trace;
    loop.DumpDot();
    const std::string& text = trace.Text();
    EXPECT_EQ(text.rfind("digraph frame {\n", 0), 0u);
    EXPECT_NE(text.find("[label=\"EndEngineFrame\\nGraphic::EndEngineFrame\"]"), std::string::npos);
    EXPECT_NE(text.find("[label=\"Step\\nEngine::EngineLoop::Step\"]"), std::string::npos);
    // CheckEngineStop is node 5: TRUE to EndEngineFrame (28), FALSE to the universe step (6).
    EXPECT_NE(text.find("  n5 -> n28 [label=\"true\"];\n"), std::string::npos);
    EXPECT_NE(text.find("  n5 -> n6 [label=\"false\"];\n"), std::string::npos);
    EXPECT_NE(text.find("  gate -> n29 [style=dashed];\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

// Frames after the second allocate nothing: the graph is wired once and each frame only
// links and unlinks the worlds' groups.
TEST(EngineLoop, FramesAllocateNothingOnceWarm) {
    Engine::ResetQuitRequestForTest();
    TaskTest::AllocationCounter allocations;
    TaskTest::Threads pool(2);
    const LoopScenario s{"warm", LoopMode::kRunning, 3, 0, 2};
    auto run = std::make_unique<LoopRun>(s, 200);
    EngineContext* context = EngineContext::Create();
    EngineLoop* loop = EngineLoop::Create();
    run->loop = loop;
    loop->SetFirstTaskThread(pool[0]);
    for (int w = 0; w < 3; ++w) {
        run->worlds.push_back(std::make_unique<RecordingWorld>(&run->trace, loop, w));
        context->AddWorld(&run->worlds.back()->world);
    }
    run->worlds[2]->Pause();
    context->SetCurrentWorld(&run->worlds[0]->world, false, 0);
    struct CountingApplication : Application {
        EngineLoop* loop;
        TaskTest::AllocationCounter* allocations;
        void OnFrame() override {
            const int frame = loop->GetFrameCount();
            allocations->armed = frame >= 3 && frame < 200;
            if (frame == 200)
                Engine::Quit();
        }
    } application;
    application.loop = loop;
    application.allocations = &allocations;
    // Only the pipeline's own work: no recording hooks.
    for (auto& w : run->worlds) {
        WorldUpdateTasks* tasks = w->world.GetUpdateTasks();
        for (int g = 0; g < WorldUpdateTasks::kGroupCount; ++g)
            tasks->GetGroup(WorldUpdateTasks::Group(g))
                ->SetCondition(System::Delegate::MemberCondition<World, &World::IsNotPaused>(&w->world));
        tasks->GetPausedFXUpdateTask()->SetBeforeCallback(
            System::Delegate::Member<World, &World::EnterThreadContext>(&w->world));
    }
    Application::Set(&application);
    loop->Start();
    ASSERT_TRUE(loop->WaitForStopTimeout(60000));
    allocations.armed = false;
    while (!LoopIsQuiet(loop))
        Kestle::Sleep(1);
    EXPECT_EQ(loop->GetFrameCount(), 200);
    EXPECT_EQ(allocations.count.load(), 0);
    Application::Set(nullptr);
    run->worlds.clear();
    EngineLoop::Destroy();
    EngineContext::Destroy();
    Engine::ResetQuitRequestForTest();
}

} // namespace
