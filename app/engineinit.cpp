#include "app/engineinit.h"

#include "ai/avoidancemanager.h"
#include "ai/guidancesystemmanager.h"
#include "anim/actiontransition.h"
#include "anim/animtrackcodec.h"
#include "app/applicationconfig.h"
#include "app/enginecallbacklists.h"
#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "app/engineoptions.h"
#include "app/gamebootstrap.h"
#include "app/graphicsoptions.h"
#include "app/input/inputmanager.h"
#include "app/input/pad.h"
#include "app/startupsteps.h"
#include "camera/cameraproxy.h"
#include "camera/camerasystemcontainer.h"
#include "engine/ai/aienginebase.h"
#include "engine/archive/loadondemandmanager.h"
#include "engine/event/channel.h"
#include "engine/event/eventmanager.h"
#include "engine/fastload/loading.h"
#include "engine/gamemodule.h"
#include "engine/object/classfactory.h"
#include "engine/onlineservices/onlineservicesstarter.h"
#include "engine/physic/physicthread.h"
#include "engine/registerclasses.h"
#include "engine/statechart/gameconfig.h"
#include "engine/task/enginecommandqueue.h"
#include "engine/task/taskthreads.h"
#include "engine/world/universe.h"
#include "game/missions/missionmanager.h"
#include "game/profile/accomplishmentmanager.h"
#include "game/profile/savegamemanager.h"
#include "game/world/gamesetting.h"
#include "game/world/worldtransitionmanager.h"
#include "graphic/fxengineinterface.h"
#include "graphic/fxpadinterfacemanager.h"
#include "graphic/videoplayermanager.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/profiler.h"
#include "kestle/thread/clock.h"
#include "sound/soundmanager.h"
#include "system/loading/loading.h"
#include "ui/veskmanager.h"

#include <atomic>

namespace Engine {

namespace {

int32_t g_requestedTaskThreads = -1;
std::atomic<System::Clock*> g_secondEngineClock{nullptr};
std::atomic<Channel*> g_sceneEventChannel{nullptr};
SmallArray<void**>* g_singletonSlots = nullptr;
bool g_bootstrapLoaded = false;

template <typename T>
void CreateInstanceIfMissing() {
    if (!T::GetInstance())
        T::SetInstance(new T);
}

void StartLoadingThreadPhysics(void*) { Physic::Init::Thread(Physic::kThreadStackBytes, Physic::kThreadBlocks); }
void EndLoadingThreadPhysics(void*) { Physic::ReleaseThread(); }

// An absent pad leaves the flags as they are.
void ReadShowModeFromFirstPad() {
    InputManager* input = InputManager::Get();
    Pad* pad = input ? input->GetPad(0) : nullptr;
    if (pad)
        ApplyShowModeButtons(pad->IsButtonDown(Pad::StickLeft, 0), pad->IsButtonDown(Pad::ShoulderLeft1, 0));
}

void CreateSecondEngineClock() {
    System::Clock* parent = System::GetGlobalClock();
    auto* clock = System::Memory::NewObject<System::Clock>(System::Memory::DefaultHeap);
    if (!clock)
        return;
    if (parent)
        parent->AddChild(clock);
    g_secondEngineClock.store(clock, std::memory_order_release);
}

const StartupStep kEngineInitSteps[] = {
    {"EngineCallbackLists::Create", [] { EngineCallbackLists::Create(); }},
    {"GameModule::Create", [] { GameModule::Create(); }},
    {"SaveGameManager::Create", [] { SaveGameManager::Create(); }},
    {"Engine::CreateEngineLoop", [] { EngineLoop::Create(); }},
    {"::Engine::Init::RegisterClasses", [] { Init::RegisterClasses(); }},
    {"CameraSystemContainer::Create", [] { CameraSystemContainer::Create(); }},
    {"AnimTrackCodec::RegisterAll", [] { AnimTrackCodec::RegisterAll(); }},
    {"Initialize_Physic", [] { Initialize_Physic(); }},
    {"CreateTaskThreads",
     [] {
         System::CreateTaskThreads(System::ClampTaskThreadCount(g_requestedTaskThreads));
         if (EngineLoop* loop = EngineLoop::Get())
             loop->SetFirstTaskThread(System::GetTaskThread(0));
     }},
    {"Engine::CreateEventManager", [] { EventManager::Create(); }},
    {"::Sound::Engine::SoundManager", [] { SoundManager::Create(); }},
    {"LoadingThread::SetThreadCallbacks",
     [] {
         if (LoadingThread* thread = LoadingControl::GetThread())
             thread->SetThreadCallbacks(&StartLoadingThreadPhysics, &EndLoadingThreadPhysics, nullptr);
     }},
    {"LoadOnDemandManager::Create", [] { LoadOnDemandManager::Create(); }},
    {"GuidanceSystemManagerInitializeManager", [] { GuidanceSystemManagerInitializeManager(); }},
    {"Animation::CreateSingletons", [] { Animation::CreateSingletons(); }},
    {"AvoidanceSystemInitializeManager", [] { AvoidanceSystemInitializeManager(); }},
    {"ObjectPackManager::InitializeManager",
     [] {
         ObjectPackManager::InitializeManager();
         ObjectBankManagerInitializeManager();
     }},
    {"InputManager::Create", [] { InputManager::Create(); }},
    {"PadInterfaceManager::Create", [] { CreateInstanceIfMissing<FXPadInterfaceManager>(); }},
    {"EngineLoop::SetEngineChannel",
     [] {
         if (EngineLoop* loop = EngineLoop::Get())
             loop->SetEngineChannel(EventChannels::GetEngineChannel());
     }},
    {"VeskManager::Initialize", [] { VeskManager::Initialize(); }},
    {"VideoPlayerManager::Create", [] { CreateInstanceIfMissing<VideoPlayerManager>(); }},
    {"FXEngineInterface::Create", [] { FXEngineInterface::Create(); }},
    {"Engine::CreateEngineCommandQueue", [] { CreateEngineCommandQueue(); }},
    {"CreateSecondEngineClock", [] { CreateSecondEngineClock(); }},
    {"ContentLoadingSupport::Create", [] { ContentLoadingSupport::Create(); }},
    {"Engine::SetEngineInitialised", [] { SetEngineInitialised(true); }},
    {"InputManager::Update",
     [] {
         if (InputManager* input = InputManager::Get())
             input->Update();
     }},
    {"ReadShowModeFromFirstPad", [] { ReadShowModeFromFirstPad(); }},
    {"EngineCallbackLists::Call(3)",
     [] {
         if (EngineCallbackLists* lists = EngineCallbackLists::Get())
             lists->Call(EngineCallbackLists::kAfterEngineInit);
     }},
};

void ObtainUniverse() {
    auto* universe = static_cast<Universe*>(Init::GameBootstrap::Load(Universe::kObjectID, Universe::kClassID));
    if (!universe)
        return;
    universe->SortComponents();
    universe->AttachComponents();
    Universe::SetInstance(universe);
}

const StartupStep kBootStrapSteps[] = {
    {"::Engine::Init::EngineContext", [] { Init::EngineContext(); }},
    {"GameConfig::LoadAtBootstrap", [] { GameConfig::LoadAtBootstrap(); }},
    {"::Engine::Init::GameBootstrap", [] { g_bootstrapLoaded = Init::GameBootstrap::Run(); }},
};

const StartupStep kBootStrapLaterSteps[] = {
    {"SingletonSlots::Create",
     [] {
         if (!g_singletonSlots)
             g_singletonSlots = new SmallArray<void**>;
     }},
    {"OnlineServicesStarter::Create", [] { OnlineServicesStarter::Create(); }},
    {"Universe", [] { ObtainUniverse(); }},
    {"GameSetting",
     [] {
         SetGameSetting(static_cast<GameSetting*>(
             Init::GameBootstrap::Load(GameSetting::kObjectID, GameSetting::kClassID)));
     }},
    {"EngineOptions",
     [] {
         auto* options =
             static_cast<EngineOptions*>(Init::GameBootstrap::Load(2222, EngineOptions::kClassID));
         SetEngineOptions(options);
         // Applying graphics settings writes one engine option by its property id.
         GraphicsOptions::SetEngineOptions(options);
     }},
    {"CameraProxy::Initialize", [] { CameraProxy::Initialize(); }},
    {"SoundManager::Bootstrap",
     [] {
         if (SoundManager* sound = SoundManager::GetInstance())
             sound->Bootstrap();
     }},
    {"SceneEventChannel::Create",
     [] {
         if (!g_sceneEventChannel.load(std::memory_order_acquire))
             g_sceneEventChannel.store(static_cast<Channel*>(Engine::CreateInstance<Channel>(0, nullptr)),
                                       std::memory_order_release);
     }},
    {"AccomplishmentManager::InitializeManager", [] { AccomplishmentManager::InitializeManager(); }},
    {"WorldTransitionManager", [] { LoadAndWait(WorldTransitionManager::kObjectID, 0); }},
    {"CrowdManager::Create", [] { CrowdManager::Create(); }},
    {"Ai::AIEngineBase::Init",
     [] {
         if (!AIEngineBase::Get())
             AIEngineBase::Create();
     }},
    {"MissionManager::Create", [] { CreateInstanceIfMissing<MissionManager>(); }},
    {"GameModule::OnBootStrap",
     [] {
         if (GameModule* game = GameModule::Get())
             game->OnBootStrap();
     }},
    {"EngineCallbackLists::Call(0)",
     [] {
         if (EngineCallbackLists* lists = EngineCallbackLists::Get())
             lists->Call(EngineCallbackLists::kAfterBootstrap);
     }},
};

} // namespace

namespace Init {

void Run(int32_t taskThreadCount) {
    System::Profiler::Scope scope("::Engine::Init");
    g_requestedTaskThreads = taskThreadCount;
    RunStartupSteps(kEngineInitSteps);
}

void GameFix() {
    static std::atomic<uint8_t> loaded{0};
    if (loaded.exchange(1) == 0)
        LoadAndWait(kGameFixObjectID, 0);
}

bool BootStrap() {
    System::Profiler::Scope scope("::Engine::Init::BootStrap");
    RunStartupSteps(kBootStrapSteps);
    if (!g_bootstrapLoaded)
        return false;
    RunStartupSteps(kBootStrapLaterSteps);
    return true;
}

} // namespace Init

void ApplyShowModeButtons(bool stickLeftHeld, bool shoulderLeftHeld) {
    if (stickLeftHeld) {
        g_applicationConfig.E3 = 1;
        g_applicationConfig.E3onstage = shoulderLeftHeld ? 1 : 0;
    } else if (shoulderLeftHeld) {
        g_applicationConfig.E3 = 0;
        g_applicationConfig.E3onstage = 0;
    }
}

System::Clock* GetSecondEngineClock() { return g_secondEngineClock.load(std::memory_order_acquire); }
Channel* GetSceneEventChannel() { return g_sceneEventChannel.load(std::memory_order_acquire); }

uint32_t GetSingletonSlotCount() { return g_singletonSlots ? g_singletonSlots->GetSize() : 0; }
void** GetSingletonSlot(uint32_t index) {
    return index < GetSingletonSlotCount() ? (*g_singletonSlots)[index] : nullptr;
}
bool RegisterSingletonSlot(void** slot) {
    if (!g_singletonSlots || !slot)
        return false;
    const uint32_t size = g_singletonSlots->GetSize();
    return g_singletonSlots->PushBack(slot) != size;
}

} // namespace Engine
