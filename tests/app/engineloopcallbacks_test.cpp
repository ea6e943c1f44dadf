// The frame callbacks' order of calls into their neighbours and the 13-step world
// restart, watched through recording doubles; the engine's stop and resume; the
// animation kit-release flag; the suspended device's pause. The callbacks are called
// directly here, on one thread.

#include "ai/avoidancemanager.h"
#include "anim/animkitrelease.h"
#include "anim/skeletonstateregistry.h"
#include "app/application.h"
#include "app/applicationconfig.h"
#include "app/enginecallbacklists.h"
#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "camera/cameramanager.h"
#include "engine/archive/restartlistener.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/onlineservices/launchersession.h"
#include "engine/onlineservices/onlineservices.h"
#include "engine/world/universe.h"
#include "engine/world/world.h"
#include "game/missions/missionmanager.h"
#include "game/missions/scenemanager.h"
#include "game/profile/accomplishmentmanager.h"
#include "game/profile/savegamemanager.h"
#include "game/world/worldtransitionmanager.h"
#include "graphic/commandmanager.h"
#include "graphic/fxpadinterfacemanager.h"
#include "graphic/graphicmanager.h"
#include "graphic/graphicworld.h"
#include "graphic/renderrequestbuffers.h"
#include "kestle/thread/timing.h"
#include "sound/soundmanager.h"
#include "ui/veskmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_callbackLog = nullptr;
void CallbackNote(const std::string& text) {
    if (g_callbackLog)
        g_callbackLog->push_back(text);
}

struct CbWorld : World {
    explicit CbWorld(std::string n) : name(std::move(n)) { SetGraphicWorld(new Graphic::GraphicWorld); }
    ~CbWorld() override { SetGraphicWorld(nullptr); }
    std::string name;
    void Note(const char* what) {
        CallbackNote(name + "." + what + (Engine::ThreadContext::GetWorld() == this ? "*" : ""));
    }
    void SuspendForRestart() override { Note("suspend"); }
    void ResetForRestart() override { Note("reset"); }
    void ResetEntitiesForRestart() override { Note("resetEntities"); }
    void RestartForRestart() override { Note("restart"); }
    void ResumeComponents() override { Note("resume"); }
    void CleanupEntities() override { Note("cleanup"); }
    void OnAddedToEngine() override { Note("added"); }
};

struct CbUniverse : Universe {
    void RestartHook1() override { CallbackNote("universe.restart1"); }
    void RestartHook2() override { CallbackNote("universe.restart2"); }
    void RestartHook3() override { CallbackNote("universe.restart3"); }
};
struct CbListener : RestartListener {
    void OnRestartBegin() override { CallbackNote("listener.begin"); }
    void OnRestartEnd() override { CallbackNote("listener.end"); }
};
struct CbSound : SoundManager {
    void Update() override { CallbackNote("sound.update"); }
    void Restart() override { CallbackNote("sound.restart"); }
};
struct CbCamera : CameraManager {
    void UpdateCamera() override { CallbackNote("camera.aiCamera"); }
    void Update() override { CallbackNote("camera.update"); }
    void FrameStart() override { CallbackNote("camera.frameStart"); }
    void Restart() override { CallbackNote("camera.restart"); }
};
struct CbPads : FXPadInterfaceManager {
    void OnStep() override { CallbackNote("pads.step"); }
    void OnClearAllSlots() override { CallbackNote("pads.clear"); }
};
struct CbScenes : SceneManager {
    void Restart() override { CallbackNote("scenes.restart"); }
};
struct CbAccomplishments : AccomplishmentManager {
    void Update() override { CallbackNote("accomplishments.update"); }
    void Restart() override { CallbackNote("accomplishments.restart"); }
};
struct CbSaves : SaveGameManager {
    void Step() override { CallbackNote("saves.step"); }
    void RestartClear() override { CallbackNote("saves.restartClear"); }
};
struct CbMissions : MissionManager {
    void Update() override { CallbackNote("missions.update"); }
};
struct CbSession : LauncherSession {
    void FrameStep() override { CallbackNote("session.step"); }
};
struct CbOnline : OnlineServices {
    void UpdateServices() override { CallbackNote("online.services"); }
    void UpdateBrandClient() override { CallbackNote("online.brand"); }
    void UpdateNews() override { CallbackNote("online.news"); }
    void UpdatePlayerStatistics() override { CallbackNote("online.statistics"); }
    void TrackGameStop() override { CallbackNote("online.gameStop"); }
};
struct CbGraphics : Graphic::GraphicManager {
    bool suspended = false;
    bool IsSuspended() override { return suspended; }
    void Step() override { CallbackNote("graphics.step"); }
};
struct CbBuffers : Graphic::RenderRequestBuffers {
    void Swap() override { CallbackNote("render.swap"); }
};
struct CbSkeletons : SkeletonStateRegistry {
    void UpdateOncePerFrame() override { CallbackNote("skeletons.update"); }
};
struct CbApplication : Application {
    void OnBeginFrame() override { CallbackNote("app.beginFrame"); }
};
struct CbAfterRestart : EngineCallbackNode {
    void OnCallback(World*) override { CallbackNote("list2"); }
};

class EngineLoopCallbacksTest : public testing::Test {
protected:
    void SetUp() override {
        g_callbackLog = &log;
        context = EngineContext::Create();
        loop = EngineLoop::Create();
        lists = EngineCallbackLists::Create();
        lists->GetList(EngineCallbackLists::kAfterWorldRestart).Link(&afterRestart);
        RestartListener::Register(&listener);
        Universe::SetInstance(&universe);
        SoundManager::SetInstance(&sound);
        CameraManager::SetInstance(&camera);
        FXPadInterfaceManager::SetInstance(&pads);
        SceneManager::SetInstance(&scenes);
        AccomplishmentManager::SetInstance(&accomplishments);
        SaveGameManager::SetInstance(&saves);
        MissionManager::SetInstance(&missions);
        LauncherSession::SetInstance(&session);
        OnlineServices::SetInstance(&online);
        Graphic::GraphicManager::SetInstance(&graphics);
        Graphic::RenderRequestBuffers::SetInstance(&buffers);
        SkeletonStateRegistry::SetInstance(&skeletons);
        Application::Set(&application);
        WorldTransitionManager::SetInstance(&transition);
        transition.SetWorld(&b);
        for (CbWorld* w : {&a, &b})
            context->AddWorld(w);
        context->CollectRequests();
        context->ProcessRequests();
        log.clear();
    }
    void TearDown() override {
        RestartListener::Unregister(&listener);
        Universe::SetInstance(nullptr);
        SoundManager::SetInstance(nullptr);
        CameraManager::SetInstance(nullptr);
        FXPadInterfaceManager::SetInstance(nullptr);
        SceneManager::SetInstance(nullptr);
        AccomplishmentManager::SetInstance(nullptr);
        SaveGameManager::SetInstance(nullptr);
        MissionManager::SetInstance(nullptr);
        LauncherSession::SetInstance(nullptr);
        OnlineServices::SetInstance(nullptr);
        Graphic::GraphicManager::SetInstance(nullptr);
        Graphic::RenderRequestBuffers::SetInstance(nullptr);
        SkeletonStateRegistry::SetInstance(nullptr);
        Application::Set(nullptr);
        WorldTransitionManager::SetInstance(nullptr);
        EngineCallbackLists::Destroy();
        EngineLoop::Destroy();
        EngineContext::Destroy();
        Engine::ResetQuitRequestForTest();
        g_callbackLog = nullptr;
    }

    std::vector<std::string> log;
    EngineContext* context = nullptr;
    EngineLoop* loop = nullptr;
    EngineCallbackLists* lists = nullptr;
    CbWorld a{"a"}, b{"b"};
    CbAfterRestart afterRestart;
    CbListener listener;
    CbUniverse universe;
    CbSound sound;
    CbCamera camera;
    CbPads pads;
    CbScenes scenes;
    CbAccomplishments accomplishments;
    CbSaves saves;
    CbMissions missions;
    CbSession session;
    CbOnline online;
    CbGraphics graphics;
    CbBuffers buffers;
    CbSkeletons skeletons;
    CbApplication application;
    WorldTransitionManager transition;
};

TEST_F(EngineLoopCallbacksTest, WorldRestartRunsItsThirteenStepsInOrder) {
    const uint32_t submits = Graphic::GetCommandManager()->GetSubmitCount();
    loop->RestartWorlds();
    // The world the transition manager references stays out of the per-world steps
    // that say "other"; those run with the thread's current world set (*).
    const std::vector<std::string> expected = {
        "universe.restart1", "a.suspend",        "b.suspend",        "universe.restart2", "a.reset*",
        "listener.begin",    "sound.restart",    "camera.restart",   "pads.clear",        "scenes.restart",
        "accomplishments.restart", "a.resetEntities*", "a.restart*", "universe.restart3", "listener.end",
        "saves.restartClear", "list2",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Graphic::GetCommandManager()->GetSubmitCount() - submits, 4u);
    EXPECT_FALSE(loop->IsRestartingWorlds());
    EXPECT_TRUE(loop->IsEngineStopped());
    EXPECT_TRUE(loop->IsStoppedByWorld()) << "stopped by the restart, not by a request";
    EXPECT_EQ(Engine::ThreadContext::GetWorld(), nullptr);
}

TEST_F(EngineLoopCallbacksTest, ResumeAfterARestartResumesEveryWorldButNotAfterADeactivation) {
    struct Row {
        bool deactivated;
        std::vector<std::string> expected;
    };
    const Row kRows[] = {
        {false, {"a.resume", "b.resume", "camera.aiCamera"}},
        {true, {"camera.aiCamera"}},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.deactivated);
        if (row.deactivated)
            loop->RequestEngineStop();
        else
            loop->RestartWorlds();
        log.clear();
        loop->ResumeEngine();
        EXPECT_EQ(log, row.expected);
        EXPECT_FALSE(loop->IsEngineStopped());
        EXPECT_FALSE(loop->IsStopRequested());
    }
}

TEST_F(EngineLoopCallbacksTest, BeginFrameRunsAPendingRestartThenItsHousekeepingInOrder) {
    a.GetGraphicWorld()->SetRefreshRequest(true);
    a.SetDataLayer(&a);
    CbWorld c{"c"};
    context->AddWorld(&c);
    loop->RequestWorldRestart();
    const int frame = loop->GetFrameCount();
    loop->OnBeginFrame();
    EXPECT_EQ(loop->GetFrameCount(), frame + 1);
    EXPECT_FALSE(loop->IsWorldRestartPending());
    EXPECT_FALSE(loop->IsEngineStopped()) << "resumed in the same frame";
    EXPECT_EQ(a.GetGraphicWorld()->GetRefreshCount(), 1u) << "refreshed before the restart";
    EXPECT_TRUE(a.GetGraphicWorld()->IsRefreshRequested()) << "asked again: its data layer is live";
    EXPECT_FALSE(b.GetGraphicWorld()->IsRefreshRequested());
    // The restart and resume, then: render swap, graphics step, entity clean-up per
    // world, the context's requests (c is added), camera frame start.
    const std::vector<std::string> expected = {"a.resume",  "b.resume",     "camera.aiCamera", "render.swap",
                                               "graphics.step", "a.cleanup", "b.cleanup",      "c.added"};
    EXPECT_EQ(std::vector<std::string>(log.end() - 9, log.end() - 1), expected);
    EXPECT_EQ(log.back(), "camera.frameStart");
    EXPECT_EQ(log.front(), "app.beginFrame");
    context->RemoveWorld(&c);
    context->CollectRequests();
    context->ProcessRequests();
}

bool g_callbackLoadingBusy = false;

TEST_F(EngineLoopCallbacksTest, RestartWaitsForAFrameInWhichTheLoadingThreadIsIdle) {
    loop->SetLoadingBusyQuery([] { return g_callbackLoadingBusy; });
    g_callbackLoadingBusy = true;
    loop->RequestWorldRestart();
    for (int i = 0; i < 3; ++i) {
        loop->OnBeginFrame();
        EXPECT_TRUE(loop->IsWorldRestartPending());
        EXPECT_EQ(std::count(log.begin(), log.end(), "universe.restart1"), 0);
    }
    g_callbackLoadingBusy = false;
    loop->OnBeginFrame();
    EXPECT_FALSE(loop->IsWorldRestartPending());
    EXPECT_EQ(std::count(log.begin(), log.end(), "universe.restart1"), 1);
    loop->OnBeginFrame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "universe.restart1"), 1) << "once";
}

TEST_F(EngineLoopCallbacksTest, EngineChainCallbacksCallTheirNeighboursInOrder) {
    loop->OnStep();
    loop->OnVeskStep();
    loop->OnSoundManagerUpdate();
    loop->OnStepPreWorlds();
    loop->OnUpdateCamera();
    loop->OnAccomplishmentManagerUpdate();
    loop->OnUpdateTracking();
    loop->Quit();
    const std::vector<std::string> expected = {
        "session.step", "saves.step", "missions.update", "sound.update", "pads.step", "skeletons.update",
        "camera.update", "accomplishments.update", "online.services", "online.brand", "online.news",
        "online.statistics", "online.gameStop"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(loop->IsQuitRequested());
    EXPECT_TRUE(Engine::IsQuitRequested());
}

TEST_F(EngineLoopCallbacksTest, KitReleaseFlagStaysUntilTheFirstActionUpdateOfALaterFrame) {
    Anim::AnimKitRelease::Reset();
    loop->OnBeginFrame();
    Anim::AnimKitRelease::Set(loop->GetFrameCount());
    loop->OnActionManagerUpdate();
    EXPECT_TRUE(Anim::AnimKitRelease::IsSet()) << "same frame";
    loop->OnBeginFrame();
    loop->OnActionManagerUpdate();
    EXPECT_FALSE(Anim::AnimKitRelease::IsSet()) << "the next frame's update clears it";
}

TEST_F(EngineLoopCallbacksTest, StopRequestIsIgnoredWhileStoppedAndSuspendedDeviceSlowsTheFrame) {
    loop->RequestEngineStop();
    EXPECT_TRUE(loop->IsEngineStopped());
    EXPECT_TRUE(loop->IsStopRequested());
    loop->ResumeEngine();
    loop->RestartWorlds();
    loop->RequestEngineStop();
    EXPECT_FALSE(loop->IsStopRequested()) << "already stopped by the restart: nothing changes";

    graphics.suspended = true;
    const uint64_t start = Kestle::GetMicroseconds();
    loop->OnBeginFrame();
    EXPECT_GE(Kestle::GetMicroseconds() - start, uint64_t(EngineLoop::kSuspendedSleepMilliseconds) * 1000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "render.swap"), 0) << "no request swap while suspended";
}

TEST(ApplicationConfig, DefaultsAreInPlaceBeforeAnyCodeRuns) {
    const ApplicationConfig& c = g_applicationConfig;
    EXPECT_EQ(c.memdebugfreequeuesize, 2097152u);
    EXPECT_EQ(c.memdebugfreequeuemaxalloc, 102400u);
    EXPECT_EQ(c.memoryReserve, 32768u);
    EXPECT_EQ(c.memoryFlags, 2);
    EXPECT_FLOAT_EQ(c.fardist, 1200.0f);
    EXPECT_EQ(c.lightmode, 2);
    EXPECT_FLOAT_EQ(c.layersdepthbias, -0.00004f);
    EXPECT_EQ(c.msaa, 1);
    EXPECT_EQ(c.engineEnabled, 1);
    EXPECT_EQ(c.bootstrapEnabled, 1);
    EXPECT_EQ(c.maxthread, -1) << "the task-thread count stays -1 until the engine's start-up turns it into 8";
    EXPECT_EQ(c.E3, 0);
    EXPECT_EQ(c.E3onstage, 0);
    EXPECT_EQ(c.usenewcamerasystem, 1);
    EXPECT_EQ(c.enablewhiteroom, 1);
    EXPECT_EQ(c.brightness, -1);
    EXPECT_EQ(c.initialtimeofdaytransition, -1);
    EXPECT_EQ(c.profileroutPeriod, 100);
    EXPECT_EQ(c.autoprofilePeriod, 200);
    EXPECT_EQ(c.launcherServerWords[0], 4u);
    EXPECT_EQ(c.launcherServerWords[1], 6u);
    EXPECT_FLOAT_EQ(c.forcedcameraposeRotation[3], 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.forcedcameraposePosition) % 16, 0u);
    const uint8_t kSix[6] = {0, 0, 1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(c.sixBytes, kSix, 6), 0);
    EXPECT_EQ(c.dataservice[0], 0);
    EXPECT_EQ(c.startupWorldCount, 0);
    // A record built at run time carries the same defaults.
    ApplicationConfig copy;
    EXPECT_EQ(std::memcmp(&copy.memdebugfreequeuesize, &c.memdebugfreequeuesize, sizeof(uint32_t) * 4), 0);
    EXPECT_EQ(copy.noconsole, 1);
    EXPECT_EQ(copy.nofps, 1);
    EXPECT_EQ(copy.nofogofwar, 1);
}

} // namespace
