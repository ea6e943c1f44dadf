// The game program as a process, under SDL's dummy video driver with temporary XDG
// folders: it works in its own folder, a second copy ends at once with 0, a window
// close ends it with 0 after the settings file is written, and its start-up and
// shutdown steps run in their fixed order. Without a game bootstrap in its content it
// ends with an error instead of starting.

#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The start-up and shutdown steps in their fixed order.
const char* const kGoldenStartupOrder[] = {
    "SetWorkingFolder", "System::InitLanguages", "InstallKeyboardHook", "GraphicManager::GetInstance",
    "LauncherSession::Create", "LauncherSession::SetServerRequestWords", "Application::Set",
    "ApplicationRunner::Run", "ApplicationRunner::OnStart", "::System::Init", "ApplicationRunner::OnInit",
    "OpenInitMemoryScope", "SetDirectGraphics", "LauncherSession::Update", "DebugKeyQueue::Create",
    "::Engine::Init::DataAccess", "GraphicsOptions::LoadAndSave", "RaiseProcessPriority", "PrepareDataAccess",
    "::Engine::Init", "EngineCallbackLists::Create", "GameModule::Create", "SaveGameManager::Create",
    "Engine::CreateEngineLoop", "::Engine::Init::RegisterClasses", "CameraSystemContainer::Create",
    "AnimTrackCodec::RegisterAll", "Initialize_Physic", "CreateTaskThreads", "Engine::CreateEventManager",
    "::Sound::Engine::SoundManager", "LoadingThread::SetThreadCallbacks", "LoadOnDemandManager::Create",
    "GuidanceSystemManagerInitializeManager", "Animation::CreateSingletons", "AvoidanceSystemInitializeManager",
    "ObjectPackManager::InitializeManager", "InputManager::Create", "PadInterfaceManager::Create",
    "EngineLoop::SetEngineChannel", "VeskManager::Initialize", "VideoPlayerManager::Create",
    "FXEngineInterface::Create", "Engine::CreateEngineCommandQueue", "CreateSecondEngineClock",
    "ContentLoadingSupport::Create", "Engine::SetEngineInitialised", "InputManager::Update",
    "ReadShowModeFromFirstPad", "EngineCallbackLists::Call(3)", "::Graphic::Init",
    "ApplicationRunner::OnEngineReady", "::Engine::Init::BootStrap", "::Engine::Init::EngineContext",
    "GameConfig::LoadAtBootstrap", "::Engine::Init::GameBootstrap", "SingletonSlots::Create",
    "OnlineServicesStarter::Create", "Universe", "GameSetting", "EngineOptions", "CameraProxy::Initialize",
    "SoundManager::Bootstrap", "SceneEventChannel::Create", "AccomplishmentManager::InitializeManager",
    "WorldTransitionManager", "CrowdManager::Create", "Ai::AIEngineBase::Init", "MissionManager::Create",
    "GameModule::OnBootStrap", "EngineCallbackLists::Call(0)", "ApplicationRunner::OnEnd", "PlayStartupVideos",
    "InputSettings::Load+::Graphic::CreateEngineViewSurface", "Graphic::ApplyGraphicsSettings",
    "CloseInitMemoryScope", "::Engine::Init::GameFix", "Engine::LoadStartupObjects", "Engine::LoadStartupMissions",
    "WaitForLoadingIdle", "EndStartupLoading", "EngineLoop::Start", "EngineLoop::WaitForStop",
    // Shutdown.
    "InputSettings::Save", "Graphic::SaveGraphicsSettings", "Engine::SetCurrentWorld(none)", "RemoveKeyboardHook",
    "::Graphic::ShutdownGraphics", "LauncherSession::Destroy"};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.back() == '\r')
            line.pop_back(), lines.push_back(line);
        else
            lines.push_back(line);
    return lines;
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The program beside this test program's folder, as the build lays them out.
std::string BuiltProgram() {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    return Folder(Folder(std::string(self, size_t(n)))) + "/app/korvanth_f";
}

class Program {
public:
    // Starts the program in the working folder with the extra environment.
    Program(const std::string& program, const std::string& workingFolder, const std::vector<std::string>& extra) {
        std::vector<std::string> env;
        // An inherited ASAN_OPTIONS would stand first and win over the one set here.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        env.push_back("SDL_VIDEODRIVER=dummy");
        env.push_back("ASAN_OPTIONS=detect_leaks=0"); // objects still alive are left to the exit
        for (const std::string& e : extra)
            env.push_back(e);
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> envp;
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            if (chdir(workingFolder.c_str()) != 0)
                _exit(120);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                dup2(devnull, 1);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            execve(program.c_str(), argv, envp.data());
            _exit(121);
        }
    }
    ~Program() {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // The exit code, or -1 on a time-out or a signal.
    int Wait(int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            const pid_t got = waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

bool WaitForLine(const std::string& path, const std::string& line, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& l : Lines(ReadAll(path)))
            if (l == line)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sections of an ini text: name -> keys in order.
std::map<std::string, std::vector<std::string>> Sections(const std::string& text) {
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    for (const std::string& line : Lines(text)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            sections[current = line.substr(1, line.size() - 2)];
        else if (line.find('=') != std::string::npos)
            sections[current].push_back(line.substr(0, line.find('=')));
    }
    return sections;
}

class KorvanthProcess : public ::testing::Test {
protected:
    void SetUp() override {
        built = BuiltProgram();
        ASSERT_EQ(access(built.c_str(), X_OK), 0) << "the game program is built beside the tests: " << built;
        ASSERT_EQ(mkdir((xdg.root + "/run").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((xdg.root + "/work").c_str(), 0700), 0);
    }
    // A program folder of its own: the program (linked, or copied) with or without its content.
    std::string MakeProgramFolder(const std::string& name, bool withContent) {
        const std::string folder = xdg.root + "/" + name;
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string program = folder + "/korvanth_f";
        if (link(built.c_str(), program.c_str()) != 0) {
            std::ofstream(program, std::ios::binary) << ReadAll(built);
            chmod(program.c_str(), 0700);
        }
        if (withContent)
            std::ofstream(folder + "/korvanth_f.content", std::ios::binary) << ReadAll(Folder(built) + "/korvanth_f.content");
        return program;
    }

    TestSupport::XdgFolders xdg;
    std::string built;
};

TEST_F(KorvanthProcess, RunsInItsFolderAloneAndEndsCleanlyOnWindowClose) {
    const std::string program = MakeProgramFolder("game", true);
    const std::string trace = xdg.root + "/trace.txt";
    const std::string closeFile = xdg.root + "/close";
    Program first(program, xdg.root + "/work", {"KV_STARTUP_TRACE=" + trace, "KV_CLOSE_FILE=" + closeFile});
    ASSERT_TRUE(WaitForLine(trace, "EngineLoop::WaitForStop", 120)) << ReadAll(trace);

    char cwd[4096] = {};
    const ssize_t n = readlink(("/proc/" + std::to_string(first.Pid()) + "/cwd").c_str(), cwd, sizeof cwd - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(cwd, size_t(n)), Folder(program)) << "the program works in its own folder";

    const std::string secondTrace = xdg.root + "/second.txt";
    Program second(program, xdg.root + "/work", {"KV_STARTUP_TRACE=" + secondTrace});
    EXPECT_EQ(second.Wait(60), 0) << "a second copy ends at once with 0";
    EXPECT_TRUE(ReadAll(secondTrace).empty()) << "before any start-up step";

    std::ofstream(closeFile) << "close";
    EXPECT_EQ(first.Wait(120), 0);

    std::vector<std::string> golden(std::begin(kGoldenStartupOrder), std::end(kGoldenStartupOrder));
    EXPECT_EQ(Lines(ReadAll(trace)), golden);

    const std::string ini = ReadAll(xdg.UserProductFolder() + "/Kestrin2.ini");
    auto sections = Sections(ini);
    ASSERT_TRUE(sections.count("Input")) << ini;
    ASSERT_TRUE(sections.count("Graphics")) << ini;
    EXPECT_EQ(sections["Graphics"],
              (std::vector<std::string>{"DisplayWidth", "DisplayHeight", "RefreshRate", "MultiSampleType", "VSync",
                                        "EnvironmentQuality", "TextureQuality", "ShadowQuality", "ReflectionQuality",
                                        "CharacterQuality", "PostFX"}));
    int devices = 0;
    for (const auto& [name, keys] : sections) {
        if (name == "Input" || name == "Graphics")
            continue;
        ++devices;
        EXPECT_EQ(keys.size(), 26u) << name << ": vendor, product and 24 bindings";
    }
    EXPECT_GT(devices, 0);
}

TEST_F(KorvanthProcess, CloseAfterFramesEndsWithZero) {
    const std::string program = MakeProgramFolder("game", true);
    Program run(program, xdg.root + "/work", {"KV_CLOSE_AFTER_FRAMES=5"});
    EXPECT_EQ(run.Wait(120), 0);
    EXPECT_FALSE(ReadAll(xdg.UserProductFolder() + "/Kestrin2.ini").empty());
}

TEST_F(KorvanthProcess, WithoutBootstrapContentTheStartupEndsWithAnError) {
    const std::string program = MakeProgramFolder("bare", false);
    const std::string trace = xdg.root + "/trace.txt";
    Program run(program, xdg.root + "/work", {"KV_STARTUP_TRACE=" + trace, "KV_CLOSE_AFTER_FRAMES=5"});
    EXPECT_EQ(run.Wait(120), 1);
    const std::vector<std::string> lines = Lines(ReadAll(trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ApplicationRunner::OnEnd") << "the runner ends; nothing of the game starts";
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "SingletonSlots::Create"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "EngineLoop::Start"), lines.end());
}

} // namespace
