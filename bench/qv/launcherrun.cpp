// The launcher's frame loop and start: the idle pass cadence on the login page (the loop
// aims at one pass every 33 ms; "ms_per_pass" is the mean) and the time from the start of
// the window side to the first painted page against a 1 s budget ("budget_ratio").
// The online API library answers from its in-process back end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gui2d/gui2d.h"
#include "platform/sorvaneapi/scriptedservice.h"
#include "qv/launcher/launcherentry.h"
#include "qv/launcher/loginhelper.h"
#include "qv/launcher/pagedcomponent.h"
#include "qv/launcher/page.h"

namespace {

using Clock = std::chrono::steady_clock;

// A working folder holding the generated data (a link), with no stored user.
struct LauncherBenchFolder {
    LauncherBenchFolder()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char exe[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        const std::filesystem::path build = std::filesystem::path(std::string(exe, n > 0 ? size_t(n) : 0)).parent_path().parent_path();
        folder = std::filesystem::temp_directory_path() / ("bench_launcherrun_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(build / "launcher-data" / "data", folder / "data");
        std::filesystem::copy_file(build / "launcher-data" / "lang.txt", folder / "lang.txt");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        setenv("XDG_CONFIG_HOME", (folder / "cfg").c_str(), 1);
        service.SetDefault("IsVersionBanned", {});
        qv::sorvanedll::SetServiceBackend(&service);
    }
    ~LauncherBenchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::filesystem::path previous;
    qv::sorvanedll::ScriptedService service;
};

LauncherBenchFolder& BenchFolder()
{
    static LauncherBenchFolder* folder = new LauncherBenchFolder();
    return *folder;
}

// The window side of the start up to the first painted page (the login page; the
// start-up page is never painted). Pages are made once per process in the launcher, so
// each run keeps its own.
qv::launcher::PagedComponent* StartToFirstPage(qv::sorvanedll::Proxy* proxy)
{
    qv::launcher::PagedComponent* window = qv::launcher::BuildLauncherWindow(proxy, 1, 1);
    if (!window)
        return nullptr;
    int exitCode = 0;
    for (int pass = 0; pass < 100; ++pass) {
        const qv::launcher::Page* page = window->GetCurrentPage();
        const bool login = page && std::string(page->myName.GetBuffer()) == "LoginPage";
        qv::launcher::RunFramePass(*window, exitCode);
        if (login)
            break;
    }
    return window;
}

void BM_StartToFirstPaintedPage(benchmark::State& state)
{
    BenchFolder();
    qv::sorvanedll::Proxy proxy(nullptr);
    proxy.Start();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        qv::launcher::PagedComponent* window = StartToFirstPage(&proxy);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        benchmark::DoNotOptimize(window);
        Platform::Gui2d::Shutdown();
    }
    state.counters["budget_ratio"] = total / double(state.iterations()) / 1.0;
}
BENCHMARK(BM_StartToFirstPaintedPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleFramePass(benchmark::State& state)
{
    BenchFolder();
    qv::sorvanedll::Proxy proxy(nullptr);
    proxy.Start();
    qv::launcher::PagedComponent* window = StartToFirstPage(&proxy);
    if (!window) {
        state.SkipWithError("the 2D layer does not start");
        return;
    }
    constexpr int kPasses = 30;
    double total = 0;
    for (auto _ : state) {
        int exitCode = 0;
        const auto start = Clock::now();
        for (int pass = 0; pass < kPasses; ++pass)
            qv::launcher::RunFramePass(*window, exitCode);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds / kPasses);
        total += seconds;
    }
    state.counters["ms_per_pass"] = total * 1000.0 / double(state.iterations() * kPasses);
    Platform::Gui2d::Shutdown();
}
BENCHMARK(BM_IdleFramePass)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
