// The game program from its start to the end of its first frame, under SDL's dummy
// video driver with temporary XDG folders: the program is started beside this
// benchmark's build folder and reports the steady clock at its first frame. Reported,
// never asserted. The peer is the bare cost of starting a process (/bin/true).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string StartupBenchProgram() {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/app/korvanth_f";
}

// Runs the program to its exit; the exit code, or -1.
int RunStartupBenchProgram(const std::string& program, const std::vector<std::string>& extra) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : extra)
            putenv(const_cast<char*>(e.c_str()));
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const std::string program = StartupBenchProgram();
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError(("the game program is not built: " + program).c_str());
        return;
    }
    char pattern[] = "/tmp/kvstartupbenchXXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "/tmp";
    const std::string stamp = root + "/first-frame";
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          "XDG_CONFIG_HOME=" + root + "/config",
                                          "XDG_CONFIG_DIRS=" + root + "/common",
                                          "XDG_RUNTIME_DIR=" + root,
                                          "KV_CLOSE_AFTER_FRAMES=1",
                                          "KV_FIRST_FRAME_FILE=" + stamp};
    double totalRun = 0;
    for (auto _ : state) {
        unlink(stamp.c_str());
        const auto start = std::chrono::steady_clock::now();
        const int code = RunStartupBenchProgram(program, env);
        const auto end = std::chrono::steady_clock::now();
        long long firstFrame = 0;
        std::ifstream(stamp) >> firstFrame;
        if (code != 0 || firstFrame == 0) {
            state.SkipWithError("the game program did not reach its first frame");
            break;
        }
        const long long started = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        state.SetIterationTime(double(firstFrame - started) * 1e-9);
        totalRun += std::chrono::duration<double>(end - start).count();
    }
    state.counters["whole_run_s"] = benchmark::Counter(totalRun, benchmark::Counter::kAvgIterations);
    system(("rm -rf " + root).c_str());
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartAndExitOfABareProcess(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStartupBenchProgram("/bin/true", {}));
}
BENCHMARK(BM_StartAndExitOfABareProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
