#include "qv/common/autodumper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipe/pipe.h"
#include "qv/common/dumpprotocol.h"
#include "qv/common/logger.h"
#include "tests/qv/common/dumptestsupport.h"

using namespace qv::common;

TEST(AutoDumper, HashTableIsMersenneTwisterSeededWithZero)
{
    static uint32_t table[AutoDumper::kHashTableRows][256];
    AutoDumper::BuildCallstackHashTable(table);
    // The first outputs of MT19937 seeded with 0.
    EXPECT_EQ(table[0][0], 2357136044u);
    EXPECT_EQ(table[0][1], 2546248239u);
    EXPECT_EQ(table[0][2], 3071714933u);
    std::mt19937 reference(0);
    reference.discard(22 * 256 + 255);
    EXPECT_EQ(table[22][255], reference());
}

TEST(AutoDumper, HashFollowsTheRecordBytes)
{
    static uint32_t table[AutoDumper::kHashTableRows][256];
    AutoDumper::BuildCallstackHashTable(table);
    uint32_t record[AutoDumper::kHashRecordWords] = {};
    record[0] = 0x00001234;
    record[1] = 0x00ABCDEF;
    record[21] = record[22] = record[23] = 0xFFFFFFFFu;
    uint32_t h = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    for (size_t i = 0; i < sizeof record; ++i)
        h ^= table[h % 23][bytes[i]];
    EXPECT_EQ(AutoDumper::ComputeCallstackHash(record), h);
    uint32_t other[AutoDumper::kHashRecordWords];
    memcpy(other, record, sizeof other);
    other[0] = 0;
    EXPECT_NE(AutoDumper::ComputeCallstackHash(other), h);
    // Module-relative words: the same function gives the same word on every run.
    uint32_t word = AutoDumper::HashWordForAddress(reinterpret_cast<uint64_t>(&AutoDumper::GetInstance));
    EXPECT_NE(word, 0u);
    EXPECT_LT(word, 0x10000000u);
}

namespace {

class RecordingListener : public DumpListener {
public:
    void OnDumpWritten(const char* fileName, const char*, uint32_t hash, uint32_t productId, uint32_t, uint32_t,
                       const char* callstack, const char*) override
    {
        files.push_back(fileName);
        hashes.push_back(hash);
        stacks.push_back(callstack);
        lastProductId = productId;
    }
    bool IsKnownCallstack(uint32_t hash) override
    {
        seen.push_back(hash);
        return skipAll;
    }
    bool skipAll = false;
    std::vector<std::string> files, stacks;
    std::vector<uint32_t> hashes, seen;
    uint32_t lastProductId = 0;
};

extern "C" __attribute__((noinline, no_sanitize("address", "undefined"))) void CrashByNullWrite()
{
    // Read through a volatile pointer, so the compiler cannot see the null and trap instead.
    int* volatile target = nullptr;
    *target = 1;
}

extern "C" __attribute__((noinline)) void CrashByAbort()
{
    abort();
}

extern "C" __attribute__((noinline)) void CrashByInvariant()
{
    QV_ASSERT(!"a failed check");
}

__attribute__((noinline)) void ThrowingBody()
{
    throw 42;
}

// An exception that leaves a noexcept function ends in terminate.
extern "C" __attribute__((noinline)) void CrashByThrow() noexcept
{
    ThrowingBody();
}

void CrashTwoThreadsAtOnce()
{
    static std::atomic<int> ready{0};
    auto body = [] {
        ++ready;
        while (ready < 2) {
        }
        CrashByNullWrite();
    };
    std::thread a(body), b(body);
    a.join();
    b.join();
}

struct CrashRun {
    bool served = false;
    int exitCode = -1;
    std::string childOutput;
};

// Forks a child that installs the dumper and crashes; one dump request is served on
// this side. The child's standard streams go to a file.
CrashRun RunCrashingChild(void (*crash)(), const std::string& folder, RecordingListener& listener)
{
    CrashRun run;
    int server = CreateDumpServerPipe();
    if (server < 0)
        return run;
    RunDumpServerOn(-1, &listener);  // installs the listener; returns at once on a bad pipe
    std::string output = folder + "/child.txt";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(output.c_str(), "w", stderr);
        (void)out;
        dup2(fileno(stderr), fileno(stdout));
        AutoDumper::GetInstance();
        crash();
        _exit(0);
    }
    // The serving thread starts after the fork: a child forked beside a running thread
    // can inherit a lock that thread held.
    std::atomic<bool> served{false};
    std::thread serving([&] {
        int error = 0;
        int client = Platform::PacketAccept(server, &error);
        if (client >= 0) {
            ServeDumpClient(client);
            Platform::PipeClose(client);
            served = true;
        }
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!served && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Platform::PipeShutdown(server);
    serving.join();
    Platform::PipeClose(server);
    // Only now: a wait while the server still traces the child could take its stops.
    int status = 0;
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (i == 2999) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.served = served;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
    FILE* in = fopen(output.c_str(), "r");
    if (in) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
            run.childOutput.append(buffer, n);
        fclose(in);
    }
    return run;
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(KV_TSAN)
        GTEST_SKIP() << "crash and trace tests do not run under ThreadSanitizer";
#endif
        folder = MakeTempFolder();
        const char* old = getenv("XDG_RUNTIME_DIR");
        hadRuntime = old != nullptr;
        if (old)
            savedRuntime = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        oldPath = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        if (folder.empty())
            return;
        std::filesystem::current_path(oldPath);
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(folder);
    }
    std::string folder, savedRuntime;
    bool hadRuntime = false;
    std::filesystem::path oldPath;
};

} // namespace

TEST_F(CrashTest, NullWriteIsDumpedAndOpensInGdb)
{
    RecordingListener listener;
    std::vector<uint32_t> hashes;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        testing::internal::CaptureStderr();
        CrashRun result = RunCrashingChild(CrashByNullWrite, folder, listener);
        std::string serverText = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result.served) << result.exitCode << result.childOutput;
        EXPECT_EQ(result.exitCode, 128 + SIGSEGV) << result.childOutput;
        ASSERT_EQ(listener.seen.size(), static_cast<size_t>(run + 1));
        hashes.push_back(listener.seen.back());
        // The faulting frame itself is not in the text; its caller is.
        EXPECT_NE(result.childOutput.find("RunCrashingChild"), std::string::npos) << result.childOutput;
        if (serverText.find("Could not open requested process, last error: 1\n") != std::string::npos) {
            EXPECT_NE(result.childOutput.find("failed to dump process, last error from dump server: 1"),
                      std::string::npos);
            GTEST_SKIP() << "tracing is refused here (EPERM); the dump itself is not written";
        }
        ASSERT_EQ(listener.files.size(), static_cast<size_t>(run + 1)) << serverText;
        EXPECT_NE(listener.stacks.back().find("RunCrashingChild"), std::string::npos);
        EXPECT_EQ(listener.lastProductId, 0xFFFFFFFFu);
        EXPECT_NE(result.childOutput.find("server dumped to "), std::string::npos);
        if (run == 0) {
            std::string trace = GdbBacktrace(folder + "/" + listener.files.back());
            if (!trace.empty()) {
                EXPECT_NE(trace.find("CrashByNullWrite"), std::string::npos) << trace;
            }
        }
    }
    // One crash hashes alike on every run.
    EXPECT_EQ(hashes[0], hashes[1]);
}

// abort() stops inside the C library: the normal dump must let gdb find the shared
// libraries to unwind from there back to the caller.
TEST_F(CrashTest, AbortIsDumpedAndGdbUnwindsOutOfTheCLibrary)
{
    RecordingListener listener;
    testing::internal::CaptureStderr();
    CrashRun result = RunCrashingChild(CrashByAbort, folder, listener);
    std::string serverText = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.served) << result.exitCode << result.childOutput;
    if (serverText.find("Could not open requested process, last error: 1\n") != std::string::npos)
        GTEST_SKIP() << "tracing is refused here (EPERM); the dump itself is not written";
    ASSERT_EQ(listener.files.size(), 1u) << serverText;
    std::string trace = GdbBacktrace(folder + "/" + listener.files.back());
    if (trace.empty())
        GTEST_SKIP() << "gdb is not available";
    EXPECT_NE(trace.find("CrashByAbort"), std::string::npos) << trace;
}

TEST_F(CrashTest, EveryCrashKindIsHandledAndKnownStacksAreSkipped)
{
    struct Case {
        const char* title;
        void (*crash)();
        int signal;
        const char* caller;  // a frame the text must name
    } cases[] = {
        {"abort", CrashByAbort, SIGABRT, "CrashByAbort"},
        {"failed invariant", CrashByInvariant, SIGILL, "CrashByInvariant"},
        {"uncaught exception", CrashByThrow, SIGABRT, "CrashByThrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RecordingListener listener;
        listener.skipAll = true;
        testing::internal::CaptureStderr();
        CrashRun result = RunCrashingChild(c.crash, folder, listener);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result.served) << result.exitCode << result.childOutput;
        EXPECT_EQ(result.exitCode, 128 + c.signal) << result.childOutput;
        EXPECT_TRUE(listener.files.empty());
        EXPECT_NE(result.childOutput.find(c.caller), std::string::npos) << result.childOutput;
        EXPECT_NE(result.childOutput.find("server dumped to \n"), std::string::npos) << result.childOutput;
    }
}

TEST_F(CrashTest, TwoThreadsCrashingAtOnceSendOneRequest)
{
    RecordingListener listener;
    listener.skipAll = true;
    testing::internal::CaptureStderr();
    CrashRun result = RunCrashingChild(CrashTwoThreadsAtOnce, folder, listener);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.served) << result.exitCode << result.childOutput;
    EXPECT_EQ(result.exitCode, 128 + SIGSEGV) << result.childOutput;
    EXPECT_EQ(listener.seen.size(), 1u);
    size_t requests = 0;
    for (size_t at = result.childOutput.find("req                0x"); at != std::string::npos;
         at = result.childOutput.find("req                0x", at + 1))
        ++requests;
    EXPECT_EQ(requests, 1u) << result.childOutput;
}

TEST_F(CrashTest, NoServerStillEndsTheProcess)
{
    std::string output = folder + "/child.txt";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(output.c_str(), "w", stderr);
        (void)out;
        dup2(fileno(stderr), fileno(stdout));
        AutoDumper::GetInstance();
        CrashByNullWrite();
        _exit(0);
    }
    int status = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    FILE* in = fopen(output.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[8192] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, in);
    fclose(in);
    std::string text(buffer, n);
    EXPECT_NE(text.find("Autodumper failed to send dumpfile. No connection availeble\n"), std::string::npos) << text;
    EXPECT_NE(text.find("something went wrong when dumping, dump server is not running?"), std::string::npos) << text;
}

TEST_F(CrashTest, KillThreadCountsDownAndEndsTheProcess)
{
    std::string output = folder + "/kill.txt";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(output.c_str(), "w", stderr);
        (void)out;
        AutoDumperKillThread* thread = new AutoDumperKillThread(5);
        thread->Start();
        thread->Arm();
        for (;;)
            pause();
    }
    int status = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), AutoDumper::kKillExitCode);
    FILE* in = fopen(output.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[4096] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, in);
    fclose(in);
    std::string text(buffer, n);
    EXPECT_EQ(text.rfind("killing myself in 120 seconds\n", 0), 0u) << text;
    EXPECT_NE(text.find("killing myself in 10 seconds\nokidoki, killing myself!\n"), std::string::npos) << text;
}
