#pragma once
// The launcher's entry and its process-wide objects: the online API session, the holder
// through which pages reach the proxy, the file callback that lists the library's files,
// the single-instance guard, and the orderly (abrupt) end.

#include <cstdint>

#include "platform/sorvaneapi/sorvaneapi.h"
#include "qv/common/str.h"
#include "qv/launcher/connectionerror.h"

namespace qv::common {
class CommandLine;
}

namespace qv::launcher {

// The process-wide session, made on first use under a lock; never destroyed.
qv::sorvanedll::SorvaneSession* GetSession();

class ProxyHolder : public IProxySource {
public:
    static ProxyHolder* GetInstance();

    void SetProxy(qv::sorvanedll::Proxy* proxy) { myProxy = proxy; }
    qv::sorvanedll::Proxy* GetProxy() const { return myProxy; }
    // The proxy the library would use for the satellite-list host on port 80; false
    // (empty text) when none, or when no proxy is stored.
    bool GetProxyInUse(qv::common::Str8& proxy);
    bool GetProxyIfNeeded(const char* host, uint16_t port, qv::common::Str8& proxy) override;
    // The connection-error box, naming the proxy when one was tried.
    void ShowConnectionError();

private:
    qv::sorvanedll::Proxy* myProxy = nullptr;
};

// Lists every file the online API library writes among the installed files.
class DebugOnSavegame : public qv::sorvanedll::IFileCallback {
public:
    void OnFileWritten(const char* path) override;
};

// The first start-up step: random seed, working folder, logger level and outputs, game values
// and texts.
void InitLauncherEnvironment();

// The single-instance guard. False when another launcher held it past the time-out (the
// caller ends with 1); an open refused for permissions counts as held (true).
constexpr uint32_t kInstanceWaitMilliseconds = 15000;
constexpr uint32_t kInstancePollMilliseconds = 50;
constexpr const char* kInstanceLockName = "sorvane_launcher_mutex.lock";
bool AcquireInstanceMutex(uint32_t timeoutMilliseconds = kInstanceWaitMilliseconds);

// "InstallDir" of "SOFTWARE\Norwend\Launcher" (local machine); false and an empty
// folder when the key or the value is missing.
bool ReadInstallDir(qv::common::Str8& folder);

// The words of the command line as a log line may show them: the values of
// "sorvanepassword" and "sorvanecookie" are "***".
qv::common::Str8 MaskedCommandLine(const qv::common::CommandLine& commandLine);

// Ends the process with code after flushing every logger; no destructor runs. Tests
// install a hook that is called instead, after which the caller returns.
using ExitHook = void (*)(int code);
void SetExitHook(ExitHook hook);
void ExitLauncher(int code);

class PagedComponent;

// The frame loop aims at one pass every kFramePeriod ms: the sleep after a pass that took
// elapsed ms, between kFrameSleepMin and kFrameSleepMax.
constexpr uint32_t kFramePeriod = 33;
constexpr uint32_t kFrameSleepMin = 1;
constexpr uint32_t kFrameSleepMax = 20;
uint32_t FrameSleepMilliseconds(uint32_t elapsed);
// One pass: every waiting message, the window's tick, the busy cursor, the redraw, the
// online API library's answers, then the sleep. False once the quit message came, with
// its exit code.
bool RunFramePass(PagedComponent& window, int& exitCode);

// The window side of the start-up: the 2D layer, the UI values and the default font, the main
// window with the eight pages added, the start-up page shown. Null when the 2D layer
// cannot start.
PagedComponent* BuildLauncherWindow(qv::sorvanedll::Proxy* proxy, uint32_t productId, uint32_t gameVersion);

// The whole run; returns the exit code of the failure paths (a normal run ends inside).
int RunLauncher();

} // namespace qv::launcher
