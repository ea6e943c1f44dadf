#include "app/gamemain.h"

#include "app/applicationconfig.h"
#include "app/dataaccess.h"
#include "app/debugkeys.h"
#include "app/enginecontext.h"
#include "app/engineinit.h"
#include "app/engineloop.h"
#include "app/engineviewsurface.h"
#include "app/gamebootstrap.h"
#include "app/graphicsoptions.h"
#include "app/inputsettings.h"
#include "app/mainwindow.h"
#include "app/startupsteps.h"
#include "app/systeminit.h"
#include "app/systemlanguage.h"
#include "engine/archive/dataloader.h"
#include "engine/fastload/loading.h"
#include "engine/object/handlemanager.h"
#include "engine/onlineservices/launchersession.h"
#include "engine/onlineservices/onlineservicesstarter.h"
#include "graphic/graphicinit.h"
#include "graphic/graphicmanager.h"
#include "graphic/startupvideoplayer.h"
#include "kestle/memory/profiler.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "engine/task/taskthreads.h"
#include "platform/file/diskops.h"
#include "platform/process/singleinstance.h"
#include "system/loading/loading.h"

#include <atomic>
#include <cstdio>

namespace {

GameApplication g_gameApplication;
std::atomic<int32_t> g_closeAfterFrames{0};
std::atomic<uint8_t> g_closeRequested{0};
char g_closeFile[1024] = {};
std::atomic<GameApplication::FirstFrameHook> g_firstFrameHook{nullptr};
void* g_firstFrameUser = nullptr;
ApplicationConfig* g_runConfig = nullptr;
bool g_startupComplete = false;
// The window created on the graphic thread; read by the view surface's creation.
std::atomic<Platform::Window::Handle> g_mainWindow{Platform::Window::kNoWindow};

// The game does not hook the keyboard: a hook that passes every key on unchanged is
// the same as none.
void InstallKeyboardHook() {}
void RemoveKeyboardHook() {}

// The data access takes its read buffers; bootstrap loads belong to the "PC" group,
// which stays open.
void PrepareDataAccess() {
    if (DataAccess* access = DataAccess::Get())
        access->InitStreaming(0);
    Loading::OpenLoadGroup(Loading::GetPlatformName(), Loading::GetDefaultLoadArgument(), true);
}

void NoHook(ApplicationConfig*, uintptr_t) {}

void SetWorkingFolder() {
    const char* folder = System::GetExecutableFolder();
    if (folder[0] != '\0' && !Platform::SetCurrentDirectoryPath(folder))
        std::fprintf(stderr, "korvanth_f: cannot enter the program's folder %s\n", folder);
}

// The input settings and the engine view surface, in the Graphic role.
void LoadInputSettingsAndCreateViewSurface() {
    const uintptr_t role = System::ThreadLocal::Get(System::Thread::kRoleWord);
    System::ThreadLocal::Set(System::Thread::kRoleWord, System::Thread::kRoleGraphic);
    InputSettings::Load();
    Graphic::CreateEngineViewSurface(g_mainWindow.load(std::memory_order_acquire));
    System::ThreadLocal::Set(System::Thread::kRoleWord, role);
}

void WaitForLoadingIdle() {
    if (LoadingControl::GetThread())
        LoadingControl::WaitUntilIdle();
    if (HandleManager* handles = HandleManager::Get())
        handles->FlushAll();
}

void EndStartupLoading() {
    if (DataLoader* loader = DataLoader::Get())
        loader->SetLoadProgressListener(nullptr, nullptr);
    if (HandleManager* handles = HandleManager::Get())
        handles->SetMode(HandleManager::kModeDeferred);
    Graphic::SetDirectGraphics(false);
}

void StartEngineLoop() {
    if (EngineLoop* loop = EngineLoop::Get())
        loop->Start();
}

void WaitForEngineLoopStop() {
    if (EngineLoop* loop = EngineLoop::Get()) {
        loop->WaitForStop();
        loop->SetRunning(false);
    }
}

const Engine::StartupStep kGameMainStartSteps[] = {
    {"SetWorkingFolder", [] { SetWorkingFolder(); }},
    {"System::InitLanguages", [] { System::InitLanguages(); }},
    {"InstallKeyboardHook", [] { InstallKeyboardHook(); }},
    {"GraphicManager::GetInstance", [] { Graphic::GraphicManager::GetInstance(); }},
    {"LauncherSession::Create", [] { LauncherSession::Create(); }},
    {"LauncherSession::SetServerRequestWords",
     [] {
         if (LauncherSession* session = LauncherSession::Get())
             session->SetServerRequestWords(g_runConfig->launcherServerWords[0], g_runConfig->launcherServerWords[1]);
     }},
    {"Application::Set", [] { Application::Set(&g_gameApplication); }},
    {"ApplicationRunner::Run",
     [] {
         ApplicationRunner runner;
         runner.SetHook(ApplicationRunner::kOnInit, &GameApplication::OnInit);
         g_startupComplete = runner.Run(g_runConfig, 0);
     }},
};

const Engine::StartupStep kGameMainLoadSteps[] = {
    {"PlayStartupVideos",
     [] {
         if (!g_runConfig->skipStartupVideos)
             Graphic::PlayStartupVideos();
     }},
    {"InputSettings::Load+::Graphic::CreateEngineViewSurface", [] { LoadInputSettingsAndCreateViewSurface(); }},
    {"Graphic::ApplyGraphicsSettings", [] { Graphic::ApplyGraphicsSettings(Graphic::GetGraphicsSettings()); }},
    {"CloseInitMemoryScope", [] { System::Profiler::EndScope(); }},
    {"::Engine::Init::GameFix", [] { Engine::Init::GameFix(); }},
    {"Engine::LoadStartupObjects", [] { Engine::LoadStartupObjects(g_runConfig); }},
    {"Engine::LoadStartupMissions", [] { Engine::LoadStartupMissions(g_runConfig); }},
    {"WaitForLoadingIdle", [] { WaitForLoadingIdle(); }},
    {"EndStartupLoading", [] { EndStartupLoading(); }},
    {"EngineLoop::Start", [] { StartEngineLoop(); }},
    {"EngineLoop::WaitForStop", [] { WaitForEngineLoopStop(); }},
};

const Engine::StartupStep kGameMainShutdownSteps[] = {
    {"InputSettings::Save", [] { InputSettings::Save(); }},
    {"Graphic::SaveGraphicsSettings", [] { Graphic::SaveGraphicsSettings(Graphic::GetGraphicsSettings()); }},
    {"Engine::SetCurrentWorld(none)", [] { Engine::SetCurrentWorld(nullptr, true, 0); }},
    {"RemoveKeyboardHook",
     [] {
         Graphic::SetDirectGraphics(true);
         RemoveKeyboardHook();
     }},
    {"::Graphic::ShutdownGraphics",
     [] {
         if (Graphic::IsGraphicsInitialised())
             Graphic::ShutdownGraphics();
     }},
    {"LauncherSession::Destroy", [] { LauncherSession::Destroy(); }},
};

void RunSystemInit() {
    System::SystemParameters parameters;
    parameters.generalAssertMode = g_runConfig->kestleassert;
    parameters.mathAssertMode = g_runConfig->kestlemathassert;
    parameters.defaultHeapMode = uint32_t(g_runConfig->defaultallocator);
    System::Init(parameters);
}

} // namespace

void GameApplication::SetFirstFrameHook(FirstFrameHook hook, void* user) {
    g_firstFrameUser = user;
    g_firstFrameHook.store(hook, std::memory_order_release);
}

void GameApplication::OnFrame() {
    if (FirstFrameHook hook = g_firstFrameHook.exchange(nullptr, std::memory_order_acq_rel))
        hook(g_firstFrameUser);
    if (OnlineServicesStarter* starter = OnlineServicesStarter::Get())
        starter->Step();
    const int32_t closeAfter = g_closeAfterFrames.load(std::memory_order_relaxed);
    bool close = closeAfter > 0 && Engine::GetFrameCount() >= closeAfter;
    Platform::DiskOps::Attributes attributes{};
    close = close || (g_closeFile[0] != '\0' && Platform::DiskOps::GetAttributes(g_closeFile, &attributes));
    if (close && g_closeRequested.exchange(1) == 0)
        Platform::Window::SimulateClose(Graphic::GetMainWindow());
    if (Engine::IsQuitRequested())
        Engine::Quit();
}

void GameApplication::CreateMainWindow() {
    const Platform::Window::Handle window = MainWindow::Create();
    g_mainWindow.store(window, std::memory_order_release);
    Graphic::SetWindow(0, window);
    Graphic::InitGraphicHardware();
}

void GameApplication::OnInit(ApplicationConfig*, uintptr_t) {
    const Engine::StartupStep steps[] = {
        {"OpenInitMemoryScope", [] { System::Profiler::BeginScope("Init"); }},
        {"SetDirectGraphics", [] { Graphic::SetDirectGraphics(true); }},
        {"LauncherSession::Update",
         [] {
             if (LauncherSession* session = LauncherSession::Get())
                 do
                     session->Update();
                 while (session->HasPendingRequest());
         }},
        {"DebugKeyQueue::Create", [] { DebugKeyQueue::Create(); }},
        {"::Engine::Init::DataAccess", [] {}},
        {"GraphicsOptions::LoadAndSave",
         [] {
             GraphicsOptions* options = Graphic::GetGraphicsSettings();
             options->LoadFromSettingsFile();
             Graphic::SaveGraphicsSettings(options);
         }},
        {"RaiseProcessPriority", [] { Platform::RaiseProcessPriority(); }},
    };
    Engine::RunStartupSteps(steps);
}

void GameApplication::SetCloseAfterFrames(int32_t frames) {
    g_closeAfterFrames.store(frames, std::memory_order_relaxed);
    g_closeRequested.store(0, std::memory_order_relaxed);
}

void GameApplication::SetCloseFile(const char* path) {
    std::snprintf(g_closeFile, sizeof g_closeFile, "%s", path ? path : "");
}

ApplicationRunner::ApplicationRunner() {
    for (Hook& hook : m_hooks)
        hook = &NoHook;
}

bool ApplicationRunner::Run(ApplicationConfig* config, uintptr_t argument) {
    g_runConfig = config;
    Engine::NoteStartupStep("ApplicationRunner::OnStart");
    m_hooks[kOnStart](config, argument);
    Engine::NoteStartupStep("::System::Init");
    RunSystemInit();
    Engine::NoteStartupStep("ApplicationRunner::OnInit");
    m_hooks[kOnInit](config, argument);
    bool ok = true;
    if (config->engineEnabled) {
        Engine::NoteStartupStep("PrepareDataAccess");
        PrepareDataAccess();
        Engine::NoteStartupStep("::Engine::Init");
        Engine::Init::Run(config->maxthread);
        Engine::NoteStartupStep("::Graphic::Init");
        Graphic::Init(1, System::GetTaskThread(0));
        Engine::NoteStartupStep("ApplicationRunner::OnEngineReady");
        m_hooks[kOnEngineReady](config, argument);
        if (config->bootstrapEnabled) {
            Engine::NoteStartupStep("::Engine::Init::BootStrap");
            ok = Engine::Init::BootStrap();
        }
    }
    Engine::NoteStartupStep("ApplicationRunner::OnEnd");
    m_hooks[kOnEnd](config, argument);
    return ok;
}

namespace Engine {

int32_t GameMain(ApplicationConfig* config) {
    g_runConfig = config;
    g_startupComplete = false;
    RunStartupSteps(kGameMainStartSteps);
    if (!g_startupComplete) {
        std::fprintf(stderr, "korvanth_f: the start-up content holds no game bootstrap; the game cannot start\n");
        if (Graphic::IsGraphicsInitialised())
            Graphic::ShutdownGraphics();
        LauncherSession::Destroy();
        return 1;
    }
    RunStartupSteps(kGameMainLoadSteps);
    RunStartupSteps(kGameMainShutdownSteps);
    return 0;
}

int32_t ProgramMain(ApplicationConfig* config) {
    // Another copy runs: end at once, showing nothing. A lock that cannot be had at
    // all does not stop the game.
    if (Platform::AcquireSingleInstance("korvanth_semaphore") == Platform::SingleInstance::kAlreadyRunning)
        return 0;
    return GameMain(config);
}

} // namespace Engine
