// What each frame task does, in which order it calls the other subsystems, and the
// world restart that BeginFrame runs when one is due.

#include "ai/avoidancemanager.h"
#include "anim/animkitrelease.h"
#include "anim/skeletonstateregistry.h"
#include "app/application.h"
#include "app/enginecallbacklists.h"
#include "app/debugkeys.h"
#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "app/frametimer.h"
#include "app/input/inputmanager.h"
#include "camera/cameramanager.h"
#include "engine/archive/restartlistener.h"
#include "engine/event/eventmanager.h"
#include "engine/object/enginethreadcontext.h"
#include "engine/object/handlemanager.h"
#include "engine/object/refcountedobject.h"
#include "engine/onlineservices/launchersession.h"
#include "engine/onlineservices/onlineservices.h"
#include "engine/persistence/persistencemanager.h"
#include "engine/persistence/propertybuffer.h"
#include "engine/task/enginecommandqueue.h"
#include "engine/task/taskscheduler.h"
#include "engine/world/universe.h"
#include "engine/world/world.h"
#include "game/missions/missionmanager.h"
#include "game/missions/scenemanager.h"
#include "game/profile/accomplishmentmanager.h"
#include "game/profile/savegamemanager.h"
#include "game/world/worldtransitionmanager.h"
#include "graphic/commandmanager.h"
#include "graphic/fxpadinterfacemanager.h"
#include "graphic/graphiccalllist.h"
#include "graphic/graphicinit.h"
#include "graphic/graphicmanager.h"
#include "graphic/graphicworld.h"
#include "graphic/renderrequestbuffers.h"
#include "graphic/videoplayermanager.h"
#include "kestle/memory/profiler.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threadlocal.h"
#include "kestle/thread/timing.h"
#include "sound/soundmanager.h"
#include "system/loading/loading.h"
#include "ui/veskmanager.h"

namespace {

bool EngineLoopIsLoadingBusy() {
    LoadingThread* thread = LoadingControl::GetThread();
    return thread != nullptr && thread->IsBusy();
}

// Sets the direct-graphics flag for a scope and puts the old value back.
class DirectGraphicsScope {
public:
    DirectGraphicsScope() : m_saved(Graphic::IsDirectGraphics()) { Graphic::SetDirectGraphics(true); }
    ~DirectGraphicsScope() { Graphic::SetDirectGraphics(m_saved); }

private:
    bool m_saved;
};

template <typename F>
void EngineLoopForEachWorld(F&& function) {
    if (EngineContext* context = EngineContext::Get())
        for (World* const* w = context->WorldsBegin(); w != context->WorldsEnd(); ++w)
            if (*w != nullptr)
                function(*w);
}

} // namespace

// --- BeginFrame ------------------------------------------------------------------------

void EngineLoop::OnBeginFrame() {
    m_frameCount.fetch_add(1, std::memory_order_relaxed);
    m_frameTime.store(int64_t(System::GetFrameTimerCounter()), std::memory_order_relaxed);
    System::UpdateFrameTimer();
    if (Application* application = Application::Get())
        application->OnBeginFrame();
    if (IsWorldRestartPending())
        RunWorldRestartIfDue();
    m_frameGate.LockedRelease();
    Graphic::GraphicManager* graphics = Graphic::GraphicManager::Get();
    if (graphics != nullptr && graphics->IsSuspended())
        Kestle::Sleep(kSuspendedSleepMilliseconds);
    FrameHousekeeping();
}

void EngineLoop::RunWorldRestartIfDue() {
    DirectGraphicsScope direct;
    EngineLoopForEachWorld([](World* world) {
        Graphic::GraphicWorld* graphic = world->GetGraphicWorld();
        if (graphic != nullptr && graphic->IsRefreshRequested()) {
            graphic->Refresh();
            graphic->SetRefreshRequest(false);
        }
    });
    // A restart waits for a frame in which the loading thread is idle.
    if (m_loadingBusy ? m_loadingBusy() : EngineLoopIsLoadingBusy())
        return;
    Store(m_worldRestartPending, 0);
    if (!IsEngineStopped()) {
        Store(m_stopped, 1);
        Store(m_stopRequested, 1);
    }
    RestartWorlds();
    ResumeEngine();
    EngineLoopForEachWorld([](World* world) {
        Graphic::GraphicWorld* graphic = world->GetGraphicWorld();
        if (graphic != nullptr && world->HasLiveDataLayer())
            graphic->SetRefreshRequest(true);
    });
}

void EngineLoop::FrameHousekeeping() {
    DirectGraphicsScope direct;
    Graphic::GraphicManager* graphics = Graphic::GraphicManager::Get();
    DebugKeys::Step();
    Graphic::CommandManager::SubmitPendingCommands();
    if (graphics == nullptr || !graphics->IsSuspended())
        if (Graphic::RenderRequestBuffers* buffers = Graphic::RenderRequestBuffers::Get())
            buffers->Swap();
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    if (queue != nullptr)
        queue->Flush();
    EngineContext* context = EngineContext::Get();
    if (context != nullptr)
        context->CollectRequests();
    if (HandleManager* handles = HandleManager::Get())
        handles->FlushAll();
    if (graphics != nullptr)
        graphics->Step();
    EngineLoopForEachWorld([](World* world) { world->CleanupEntities(); });
    PropertyBuffer* properties = PropertyBuffer::Get();
    if (properties != nullptr) {
        properties->BeginSync();
        properties->Sync();
    }
    if (LoadingThread* loading = LoadingControl::GetThread())
        loading->SignalWork();
    if (context != nullptr)
        context->ProcessRequests();
    Graphic::GetGraphicCallList()->LockAndSwap();
    if (CameraManager* camera = CameraManager::Get())
        camera->FrameStart();
    RefCountedObject::ProcessReleaseList();
    if (properties != nullptr)
        properties->EndSync();
}

// --- The graphic chain --------------------------------------------------------------------

void EngineLoop::OnBeginGraphicFrame() {
    m_graphicFrameCount.fetch_add(1, std::memory_order_relaxed);
    m_previousCounter.store(m_currentCounter.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_currentCounter.store(int64_t(Kestle::GetPerformanceCounter()), std::memory_order_relaxed);
    m_graphicFrameTime.store(int64_t(System::GetFrameTimerCounter()), std::memory_order_relaxed);
    // GraphicFrame may start before this callback returns.
    m_beginGraphicFrame.ReleaseSuccessors();
    Graphic::GetGraphicCallList()->RunSwappedAndUnlock();
    Graphic::CommandManager::Synchronize();
}

void EngineLoop::OnGraphicFrame() {
    Graphic::GraphicManager* graphics = Graphic::GraphicManager::Get();
    auto graphicRole = [] { System::ThreadLocal::Set(System::Thread::kRoleWord, uintptr_t(kRoleGraphic)); };
    graphicRole();
    {
        System::Profiler::Scope scope("::Graphic::GraphicRefresh");
        if (graphics)
            graphics->RefreshBegin();
    }
    if (graphics)
        graphics->WaitForRenderSide();
    graphicRole();
    {
        System::Profiler::Scope scope("::Graphic::GraphicRefresh");
        if (graphics)
            graphics->CompleteViews();
        Graphic::PresentMainSurface(0);
    }
    if (graphics && graphics->HasDevice())
        graphics->WaitForGpuFrame();
    graphicRole();
    {
        System::Profiler::Scope scope("::Graphic::GraphicRefresh");
        if (graphics)
            graphics->PresentOtherSurfaces();
        Graphic::PumpMessages();
    }
}

// --- The engine chain ---------------------------------------------------------------------

void EngineLoop::ExecuteEngineCommands() {
    System::Profiler::Scope scope("::Engine::ExecuteEngineCommands");
    if (Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue())
        queue->Execute();
}

void EngineLoop::OnBeginEngineFrame() {
    Store(m_sampledStopped, Load(m_stopped));
    ExecuteEngineCommands();
    EngineLoopForEachWorld([](World* world) {
        if (Graphic::GraphicWorld* graphic = world->GetGraphicWorld())
            graphic->FrameStep();
    });
    if (InputManager* input = InputManager::Get())
        input->Update();
    if (VideoPlayerManager* video = VideoPlayerManager::GetInstance())
        video->Update();
}

void EngineLoop::OnUniverseComponentStep() {
    if (Universe* universe = Universe::Get())
        universe->Step();
}

void EngineLoop::OnStep() {
    if (LauncherSession* session = LauncherSession::Get())
        session->FrameStep();
    if (SaveGameManager* saves = SaveGameManager::GetInstance())
        saves->Step();
    if (MissionManager* missions = MissionManager::GetInstance())
        missions->Update();
}

void EngineLoop::OnVeskStep() {
    if (VeskManager* vesk = VeskManager::Get())
        vesk->Step();
}

void EngineLoop::OnSoundManagerUpdate() {
    if (SoundManager* sound = SoundManager::GetInstance())
        sound->Update();
}

void EngineLoop::OnUpdateCamera() {
    if (CameraManager* camera = CameraManager::Get())
        camera->Update();
}

void EngineLoop::OnAvoidanceManagerUpdate() {
    if (AvoidanceManager* avoidance = AvoidanceManager::Get())
        avoidance->Update();
}

void EngineLoop::OnAccomplishmentManagerUpdate() {
    if (AccomplishmentManager* accomplishments = AccomplishmentManager::GetInstance())
        accomplishments->Update();
}

void EngineLoop::OnStepPreWorlds() {
    FXPadInterfaceManager::Step();
    if (SkeletonStateRegistry* skeletons = SkeletonStateRegistry::Get())
        skeletons->UpdateOncePerFrame();
}

void EngineLoop::OnStepDispatchEvents() { EventManager::StepDispatchEvents(nullptr); }

void EngineLoop::OnActionManagerUpdate() { Anim::AnimKitRelease::ClearIfOlder(GetFrameCount()); }

void EngineLoop::OnEndEngineFrame() {
    // Released by BeginFrame; EndFrame arms it again for the next frame (arming it
    // here would hold this frame's EndFrame).
    if (!m_frameGate.IsArmed())
        Store(m_frameGateReset, 1);
}

void EngineLoop::OnUpdateTracking() {
    if (OnlineServices* online = OnlineServices::Get()) {
        online->UpdateServices();
        online->UpdateBrandClient();
        online->UpdateNews();
        online->UpdatePlayerStatistics();
    }
}

void EngineLoop::OnEndFrame() {
    // The scheduler has handed out every task of this frame once its lock was free.
    System::GetTaskScheduler()->Lock();
    System::GetTaskScheduler()->Unlock();
    if (Application* application = Application::Get())
        application->OnFrame();
    UnlinkWorlds();
    if (IsQuitRequested()) {
        m_stopEvent.Set();
        return;
    }
    if (Load(m_frameGateReset) != 0) {
        Store(m_frameGateReset, 0);
        m_frameGate.LockedArm();
    }
    m_beginFrame.ReleaseGate();
}

// --- World restart ----------------------------------------------------------------------

template <typename F>
void EngineLoop::ForEachOtherWorld(F&& function) {
    WorldTransitionManager* transition = WorldTransitionManager::GetInstance();
    World* excluded = transition ? transition->GetWorld() : nullptr;
    EngineLoopForEachWorld([&](World* world) {
        if (world == excluded)
            return;
        Engine::ThreadContext::SetWorld(world);
        function(world);
        Engine::ThreadContext::SetWorld(nullptr);
    });
}

void EngineLoop::RestartSyncPoint() {
    Engine::EngineCommandQueue* queue = Engine::GetEngineCommandQueue();
    if (queue)
        queue->Flush();
    if (HandleManager* handles = HandleManager::Get())
        handles->FlushAll();
    if (queue)
        queue->Execute();
}

void EngineLoop::RestartWorlds() {
    Universe* universe = Universe::Get();
    Graphic::CommandManager::SubmitPendingCommands();
    RestartSyncPoint();
    // 2.
    Store(m_restartingWorlds, 1);
    Graphic::CommandManager::SubmitPendingCommands();
    RestartSyncPoint();
    // 3.
    if (universe)
        universe->RestartHook1();
    EngineLoopForEachWorld([](World* world) { world->SuspendForRestart(); });
    if (universe)
        universe->RestartHook2();
    // 4-5.
    Graphic::CommandManager::SubmitPendingCommands();
    RestartSyncPoint();
    ForEachOtherWorld([](World* world) { world->ResetForRestart(); });
    // 6.
    if (PropertyBuffer* properties = PropertyBuffer::Get())
        properties->Flush();
    Graphic::CommandManager::SubmitPendingCommands();
    RestartSyncPoint();
    // 7.
    RestartListener::CallRestartBegin();
    if (PersistenceManager* persistence = PersistenceManager::Get())
        persistence->Clear();
    if (SoundManager* sound = SoundManager::GetInstance())
        sound->Restart();
    if (CameraManager* camera = CameraManager::Get())
        camera->Restart();
    FXPadInterfaceManager::ClearAllSlots();
    if (SceneManager* scenes = SceneManager::Get())
        scenes->Restart();
    // The accomplishment manager is loaded by the bootstrap; until then there is none.
    if (AccomplishmentManager* accomplishments = AccomplishmentManager::GetInstance())
        accomplishments->Restart();
    // 8-9.
    RestartSyncPoint();
    ForEachOtherWorld([](World* world) { world->ResetEntitiesForRestart(); });
    Store(m_restartingWorlds, 0);
    RestartSyncPoint();
    // 10.
    ForEachOtherWorld([](World* world) { world->RestartForRestart(); });
    // 11.
    if (universe)
        universe->RestartHook3();
    RestartListener::CallRestartEnd();
    if (SaveGameManager* saves = SaveGameManager::GetInstance())
        saves->RestartClear();
    if (PropertyBuffer* properties = PropertyBuffer::Get())
        properties->ReleaseUnused();
    RestartSyncPoint();
    // 12: stopped by the restart itself, so the resume that follows resumes every world.
    if (!IsEngineStopped()) {
        Store(m_stopped, 1);
        Store(m_stopRequested, 1);
    }
    Store(m_stopRequested, 0);
    // 13.
    if (EngineCallbackLists* lists = EngineCallbackLists::Get())
        lists->Call(EngineCallbackLists::kAfterWorldRestart);
}
