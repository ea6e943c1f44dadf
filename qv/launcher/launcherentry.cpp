#include "qv/launcher/launcherentry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/file/diskops.h"
#include "platform/file/fileextra.h"
#include "platform/debug/debug.h"
#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/windowmanager.h"
#include "platform/process/process.h"
#include "platform/process/spawn.h"
#include "platform/registry/registry.h"
#include "qv/common/commandline.h"
#include "qv/common/consolebackend.h"
#include "qv/common/logger.h"
#include "qv/common/nonrotfilebackend.h"
#include "qv/common/vsdebugbackend.h"
#include "qv/common/watchdog.h"
#include "qv/httpproxy/httpproxyconfig.h"
#include "qv/launcher/diagnostics.h"
#include "qv/launcher/font.h"
#include "qv/launcher/gamestartsettings.h"
#include "qv/launcher/installedfiles.h"
#include "qv/launcher/launchingpage.h"
#include "qv/launcher/localization.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/loginpage.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/settings.h"
#include "qv/launcher/startuppage.h"
#include "qv/launcher/uistate.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::CommandLine;
using qv::common::LOG_DEBUG;
using qv::common::LOG_ERROR;
using qv::common::Logger;
using qv::common::Str16;
using qv::common::Str8;

namespace {

// Test seams read from the environment by the program only.
constexpr const char* kBoxRecordVariable = "QV_LAUNCHER_BOX_RECORD";
constexpr const char* kInstanceTimeoutVariable = "QV_LAUNCHER_INSTANCE_TIMEOUT_MS";

ExitHook gExitHook = nullptr;
std::string* gBoxRecordPath = nullptr;

void RecordLauncherBox(const Gui::MessageBoxScript::Record& record)
{
    if (!gBoxRecordPath)
        return;
    if (std::FILE* file = std::fopen(gBoxRecordPath->c_str(), "a")) {
        std::fprintf(file, "%s\t%s\t%u\n", Gui::Utf16ToUtf8(record.caption).c_str(),
                     Gui::Utf16ToUtf8(record.text).c_str(), record.flags);
        std::fclose(file);
    }
}

void InstallBoxRecorder()
{
    const char* path = Platform::GetEnvironmentValue(kBoxRecordVariable);
    if (!path || !*path)
        return;
    gBoxRecordPath = new std::string(path);
    Gui::MessageBoxScript* script = new Gui::MessageBoxScript();
    script->unscripted = RecordLauncherBox;
    Gui::SetMessageBoxScript(script);
}

// The log takes a line of at most its message size: a long report goes in parts.
void LogLongText(const char* title, const Str8& text)
{
    constexpr size_t kLogChunk = 16000;
    const std::string whole(text.GetBuffer());
    QV_LOG(LOG_DEBUG, "%s", title);
    for (size_t start = 0; start < whole.size();) {
        size_t end = std::min(whole.size(), start + kLogChunk);
        if (end < whole.size()) {
            const size_t lineEnd = whole.rfind('\n', end - 1);
            if (lineEnd != std::string::npos && lineEnd > start)
                end = lineEnd + 1;
        }
        QV_LOG(LOG_DEBUG, "%s", whole.substr(start, end - start).c_str());
        start = end;
    }
}

void ShowEntryBox(const char* text, const char* caption)
{
    Gui::ShowMessageBox(0, text, caption, Gui::BoxFlag::Ok);
}

bool IsMaskedSwitch(const Str8& word)
{
    return word.CompareNoCase("-sorvanepassword") == 0 || word.CompareNoCase("-sorvanecookie") == 0;
}

} // namespace

// ---------------------------------------------------------------------------

qv::sorvanedll::SorvaneSession* GetSession()
{
    static std::mutex* lock = new std::mutex();
    static qv::sorvanedll::SorvaneSession* session = nullptr;
    std::lock_guard<std::mutex> guard(*lock);
    if (!session)
        session = new qv::sorvanedll::SorvaneSession();
    return session;
}

ProxyHolder* ProxyHolder::GetInstance()
{
    static ProxyHolder* holder = new ProxyHolder();
    return holder;
}

bool ProxyHolder::GetProxyInUse(Str8& proxy)
{
    const Str8 host = qv::httpproxy::GetSatelliteListHost();
    return GetProxyIfNeeded(host.GetBuffer(), 80, proxy);
}

bool ProxyHolder::GetProxyIfNeeded(const char* host, uint16_t port, Str8& proxy)
{
    proxy.Clear();
    if (!myProxy)
        return false;
    char text[qv::sorvanedll::Proxy::kProxyTextSize] = {};
    const bool used = myProxy->GetProxyIfNeeded(host, port, text, sizeof(text));
    proxy = text;
    return used;
}

void ProxyHolder::ShowConnectionError()
{
    const Str8 host = qv::httpproxy::GetSatelliteListHost();
    qv::launcher::ShowConnectionError(this, host.GetBuffer());
}

void DebugOnSavegame::OnFileWritten(const char* path)
{
    RecordInstalledFile(path);
}

Str8 MaskedCommandLine(const CommandLine& commandLine)
{
    (void)commandLine;
    const std::vector<Str16> words = CommandLine::ReadProcessWords();
    Str8 line;
    bool maskNext = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const Str8 word(words[i].GetBuffer());
        if (i > 0)
            line.Append(" ");
        if (maskNext && word.At(0) != '-')
            line.Append("***");
        else
            line.Append(word);
        maskNext = IsMaskedSwitch(word);
    }
    return line;
}

void InitLauncherEnvironment()
{
    std::srand(unsigned(std::time(nullptr)));
    CommandLine* commandLine = CommandLine::GetInstance();
    if (const char* folder = commandLine->GetSwitchValue("workdir"))
        Platform::DiskOps::SetWorkingDirectory(folder);
    Logger* logger = Logger::GetLoggers();
    logger->SetLevel(LOG_DEBUG);
    logger->AddBackend(new qv::common::VsDebugBackend());
    logger->AddBackend(new qv::common::ConsoleBackend());
    logger->AddBackend(new qv::common::NonRotFileBackend());
    QV_LOG(LOG_DEBUG, "command line: %s", MaskedCommandLine(*commandLine).GetBuffer());
    InstallBoxRecorder();
    GameStartSettings::GetInstance();
    LocalizationParser::GetInstance();
}

bool AcquireInstanceMutex(uint32_t timeoutMilliseconds)
{
    QV_LOG(LOG_DEBUG, "creating instance mutex");
    // Held until the process ends; the kernel drops it then.
    static Platform::InstanceLock* lock = new Platform::InstanceLock();
    QV_LOG(LOG_DEBUG, "waiting for existing instance mutex");
    const Platform::InstanceLock::Result result =
        lock->Acquire(Platform::InstanceLock::DefaultPath(kInstanceLockName), timeoutMilliseconds,
                      kInstancePollMilliseconds);
    if (result == Platform::InstanceLock::Result::TimedOut) {
        QV_LOG(LOG_DEBUG, "timed out, quitting");
        return false;
    }
    return true;
}

bool ReadInstallDir(Str8& folder)
{
    folder.Clear();
    Platform::Registry::Key key = nullptr;
    if (Platform::Registry::OpenKey(Platform::Registry::Root::LocalMachine, "SOFTWARE\\Norwend\\Launcher", &key) !=
        Platform::Registry::kSuccess)
        return false;
    uint8_t buffer[255] = {};
    uint32_t size = sizeof(buffer) - 1;
    const int32_t result = Platform::Registry::QueryValue(key, "InstallDir", buffer, &size);
    Platform::Registry::CloseKey(key);
    if (result != Platform::Registry::kSuccess)
        return false;
    buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = 0;
    folder = reinterpret_cast<const char*>(buffer);
    return true;
}

void SetExitHook(ExitHook hook)
{
    gExitHook = hook;
}

void ExitLauncher(int code)
{
    if (gExitHook) {
        gExitHook(code);
        return;
    }
    Logger::FlushAll();
    Platform::ExitProcessNow(code);
}

uint32_t FrameSleepMilliseconds(uint32_t elapsed)
{
    const uint32_t nap = elapsed >= kFramePeriod ? kFrameSleepMin : kFramePeriod - elapsed;
    return nap < kFrameSleepMin ? kFrameSleepMin : (nap > kFrameSleepMax ? kFrameSleepMax : nap);
}

bool RunFramePass(PagedComponent& window, int& exitCode)
{
    const uint32_t start = Gui::GetTickCount();
    Gui::Message message;
    while (Gui::PeekMessage(&message)) {
        if (message.message == Gui::Msg::Quit) {
            exitCode = int(message.wParam);
            return false;
        }
        if (!Gui::IsDialogMessage(window.GetWindow(), message)) {
            Gui::TranslateMessage(message);
            Gui::DispatchMessage(message);
        }
    }
    window.Tick();
    if (IsBusy())
        Gui::SetCursor(Gui::CursorKind::Wait);
    if (GetRedrawCount() > 0)
        window.Redraw();
    GetSession()->Update();
    Gui::Sleep(FrameSleepMilliseconds(Gui::GetTickCount() - start));
    return true;
}

PagedComponent* BuildLauncherWindow(qv::sorvanedll::Proxy* proxy, uint32_t productId, uint32_t gameVersion)
{
    if (!Gui::Startup())
        return nullptr;
    InstallBusyFlag(new BusyFlag());
    InstallRedrawCounter(new RedrawCounter());
    InstallDefaultFont(new Font("Verdana", Font::kBold, 13));
    // The main window and the pages, added in the order the window lists them.
    PagedComponent* window = new PagedComponent();
    LaunchingPage* launching = new LaunchingPage(proxy);
    Page* patch = new PendingPage("PatchPage");
    LoginPage* login = new LoginPage(launching);
    Page* terms = new PendingPage("ToSPage");
    Page* suggestions = new PendingPage("SuggestionsPage");
    Page* createAccount = new PendingPage("CreateAccountPage");
    Page* welcome = new PendingPage("WelcomePage");
    StartupPage* startup = new StartupPage(productId, gameVersion, launching);
    for (Page* page : {static_cast<Page*>(login), createAccount, terms, suggestions, static_cast<Page*>(launching),
                       welcome, static_cast<Page*>(startup), patch})
        window->AddPage(page);
    // The start-up page is always shown first.
    window->SwitchToPage(StartupPage::kName);
    Gui::ShowWindow(window->GetWindow(), Gui::ShowCommand::Show);
    return window;
}

int RunLauncher()
{
    // The environment, then the network report.
    InitLauncherEnvironment();
    CommandLine* commandLine = CommandLine::GetInstance();
    LogLongText("network report:", BuildNetworkReport());

    // The information box comes before the required switches are looked at.
    if (commandLine->HasSwitch("sorvanedllversion")) {
        Str8 text;
        BuildModuleReport(text);
        LogLongText("module report:", text);
        Logger::FlushAll();
        ShowEntryBox(text.GetBuffer(), "launcher information");
    }
    if (const char* sleep = commandLine->GetSwitchValue("sleep")) {
        const unsigned milliseconds = unsigned(std::atoi(sleep));
        QV_LOG(LOG_DEBUG, "sleeping %u ms before starting", milliseconds);
        Gui::Sleep(milliseconds);
    }
    InitPasswordKey();
    std::atexit(ReleasePasswordKey);
    // The required switches.
    if (!commandLine->HasSwitch("prodid")) {
        ShowEntryBox("Missing command line parameter -prodid, see integration guide for details", "Error");
        return 1;
    }
    if (!commandLine->HasSwitch("gameversion")) {
        ShowEntryBox("Missing command line parameter -gameversion", "Error");
        return 1;
    }
    // One launcher at a time.
    uint32_t instanceTimeout = kInstanceWaitMilliseconds;
    if (const char* seam = Platform::GetEnvironmentValue(kInstanceTimeoutVariable))
        instanceTimeout = uint32_t(std::strtoul(seam, nullptr, 10));
    if (!AcquireInstanceMutex(instanceTimeout))
        return 1;
    // No watchdog supervision in the launcher.
    qv::common::WatchDog::GetInstance()->RequestStop();
    // The online API library's proxy.
    char address[512] = {};
    ReadSetting("Service", "Address", "", address, sizeof(address));
    qv::sorvanedll::SetServiceAddress(address);
    char saveFolder[260] = {};
    ReadSetting("Service", "SaveFolder", "savegames", saveFolder, sizeof(saveFolder));
    qv::sorvanedll::SetSaveFolder(saveFolder);
    DebugOnSavegame* fileCallback = new DebugOnSavegame();
    qv::sorvanedll::Proxy* proxy = new qv::sorvanedll::Proxy(fileCallback);
    proxy->SetUseOnlineSave(GetSaveOnline());
    // The HTTP proxy: the settings' override, else the switch, which is remembered.
    char overrideValue[256] = {};
    char host[256] = {};
    if (ReadSetting("ProxySettings", "OverrideProxySettings", "0", overrideValue, sizeof(overrideValue)) &&
        std::strcmp(overrideValue, "1") == 0 && ReadSetting("ProxySettings", "ProxyHost", "", host, sizeof(host))) {
        proxy->SetStaticProxy(host);
        qv::httpproxy::HttpProxyConfig::GetInstance()->SetStaticProxy(host);
    } else if (commandLine->HasSwitch("httpproxy")) {
        const char* value = commandLine->GetSwitchValue("httpproxy");
        WriteSetting("ProxySettings", "ProxyHost", value ? value : "");
        WriteSetting("ProxySettings", "OverrideProxySettings", "0");
    }
    if (!proxy->Start()) {
        ShowEntryBox("failed to start proxy instance", "");
        QV_LOG(LOG_ERROR, "failed to start proxy instance");
        delete proxy;
        delete fileCallback;
        return 0;
    }
    ProxyHolder::GetInstance()->SetProxy(proxy);
    const char* cookie = commandLine->GetSwitchValue("sorvanecookie");
    if (!cookie) {
        ShowEntryBox("Missing command line parameter -sorvanecookie", "Error");
        ProxyHolder::GetInstance()->SetProxy(nullptr);
        delete proxy;
        delete fileCallback;
        return 1;
    }
    proxy->SetCookie(uint32_t(std::atoi(cookie)));
    const char* productText = commandLine->GetSwitchValue("prodid");
    const uint32_t productId = productText ? uint32_t(std::atoi(productText)) : 0;
    const char* versionText = commandLine->GetSwitchValue("gameversion");
    const uint32_t gameVersion = versionText ? uint32_t(std::atoi(versionText)) : 0;
    PagedComponent* window = BuildLauncherWindow(proxy, productId, gameVersion);
    if (!window) {
        QV_LOG(LOG_ERROR, "the window system cannot start");
        return 1;
    }
    // The frame loop, until a page asks to quit.
    int exitCode = 0;
    while (RunFramePass(*window, exitCode)) {
    }
    // The end: no destructor runs.
    QV_LOG(LOG_DEBUG, "stopping launcher");
    ShowNetworkTraffic();
    Gui::Shutdown();
    ExitLauncher(exitCode);
    return exitCode;
}

} // namespace qv::launcher
