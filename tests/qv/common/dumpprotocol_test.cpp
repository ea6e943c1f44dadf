#include "qv/common/dumpprotocol.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipe/pipe.h"
#include "tests/qv/common/dumptestsupport.h"

using namespace qv::common;

namespace {

class ProtocolListener : public DumpListener {
public:
    void OnDumpWritten(const char* fileName, const char* exePath, uint32_t hash, uint32_t productId,
                       uint32_t subProductId, uint32_t buildNumber, const char* callstack, const char* guid) override
    {
        written.push_back(fileName);
        lastExePath = exePath;
        lastCallstack = callstack;
        lastGuid = guid;
        lastHash = hash;
        lastIds[0] = productId;
        lastIds[1] = subProductId;
        lastIds[2] = buildNumber;
    }
    bool IsKnownCallstack(uint32_t hash) override { return known && hash == knownHash; }

    bool known = false;
    uint32_t knownHash = 0;
    std::vector<std::string> written;
    std::string lastExePath, lastCallstack, lastGuid;
    uint32_t lastHash = 0;
    uint32_t lastIds[3] = {};
};

// A dump server on its own thread, listening in a temporary folder.
class DumpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        const char* old = getenv("XDG_RUNTIME_DIR");
        if (old)
            savedRuntime = old;
        hadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        StopServer();
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(folder);
    }
    void StartServer()
    {
        server = CreateDumpServerPipe();
        ASSERT_GE(server, 0);
        thread = std::thread([this] { RunDumpServerOn(server, &listener); });
    }
    void StopServer()
    {
        if (server < 0)
            return;
        StopDumpServer(server);
        thread.join();
        Platform::PipeClose(server);
        server = -1;
    }
    // A raw client: sends bytes as one packet and returns the answer's size (-1: none).
    long RawExchange(const void* bytes, size_t size, DumpResponse* response)
    {
        char path[512];
        GetDumpPipePath(path, sizeof path);
        int error = 0;
        int fd = Platform::PacketConnect(path, 1000, &error);
        EXPECT_GE(fd, 0);
        if (fd < 0)
            return -1;
        send(fd, bytes, size, MSG_NOSIGNAL);
        DumpResponse scratch;
        long got = recv(fd, response ? static_cast<void*>(response) : &scratch, sizeof scratch, 0);
        close(fd);
        return got;
    }

    std::string folder;
    std::string savedRuntime;
    bool hadRuntime = false;
    int server = -1;
    std::thread thread;
    ProtocolListener listener;
};

} // namespace

TEST(DumpRecords, InitAndCounter)
{
    DumpRequest request;
    memset(&request, 0x55, sizeof request);
    InitDumpRequest(request);
    EXPECT_EQ(request.myCallstack[0], 0);
    EXPECT_EQ(request.myCallstack[2047], 0);
    EXPECT_EQ(request.myExePath[0], 0);
    EXPECT_EQ(request.myLogGuid[0], 0);
    DumpResponse response;
    memset(&response, 0x55, sizeof response);
    InitDumpResponse(response);
    EXPECT_EQ(response.myStatus, 0u);
    EXPECT_EQ(response.myDumpPath[259], 0);
    uint32_t a = IncrementDumpFileCounter();
    EXPECT_EQ(IncrementDumpFileCounter(), a + 1);
}

TEST_F(DumpServerTest, MissingServer)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SendDumpRequest("stack", nullptr, 0, 1, 2, 3, 4));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Autodumper failed to send dumpfile. No connection availeble\n"), std::string::npos);
}

TEST_F(DumpServerTest, WrongSizedRequestsGetNoAnswer)
{
    StartServer();
    testing::internal::CaptureStderr();
    std::vector<char> bytes(sizeof(DumpRequest) + 1, 'x');
    for (size_t size : {size_t(1), sizeof(DumpRequest) - 1, sizeof(DumpRequest) + 1, size_t(kDumpReadBufferSize) + 10}) {
        SCOPED_TRACE(size);
        bytes.resize(std::max(bytes.size(), size), 'x');
        EXPECT_EQ(RawExchange(bytes.data(), size, nullptr), 0);
    }
    StopServer();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not read request from client, expected 2472 bytes, got 1, ignoring"), std::string::npos);
    EXPECT_NE(err.find("got 2471, ignoring"), std::string::npos);
    EXPECT_NE(err.find("got 2473, ignoring"), std::string::npos);
    EXPECT_TRUE(listener.written.empty());
}

TEST_F(DumpServerTest, KnownCallstackIsSkippedWithStatusZero)
{
    listener.known = true;
    listener.knownHash = 0xABCDEF01;
    StartServer();
    testing::internal::CaptureStderr();
    std::string longStack(3000, 's');
    EXPECT_TRUE(SendDumpRequest(longStack.c_str(), nullptr, 0, 0xABCDEF01, 1, 2, 3));
    StopServer();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("server dumped to \n"), std::string::npos);
    EXPECT_NE(err.find("myLogGuid          0x"), std::string::npos);
    EXPECT_TRUE(listener.written.empty());
}

TEST_F(DumpServerTest, RequestForAnotherProcessIsRefused)
{
    StartServer();
    DumpRequest request;
    InitDumpRequest(request);
    request.myPid = 1;  // not the peer
    // Unterminated texts must not be read past their fields.
    memset(request.myCallstack, 'c', sizeof request.myCallstack);
    memset(request.myExePath, 'e', sizeof request.myExePath);
    memset(request.myLogGuid, 'g', sizeof request.myLogGuid);
    DumpResponse response;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RawExchange(&request, sizeof request, &response), static_cast<long>(sizeof response));
    StopServer();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(response.myStatus, static_cast<uint32_t>(EPERM));
    EXPECT_EQ(response.myDumpPath[0], 0);
    EXPECT_TRUE(listener.written.empty());
}

TEST_F(DumpServerTest, OwnProcessCannotBeOpened)
{
    StartServer();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SendDumpRequest("x", nullptr, 0, 5, 0, 0, 0));
    StopServer();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Could not open requested process, last error: "), std::string::npos);
    EXPECT_NE(err.find("failed to dump process, last error from dump server: "), std::string::npos);
}

TEST_F(DumpServerTest, DumpsOfAChildAreNamedByTimePidAndCounterAndOpenInGdb)
{
    ChildProcess child = StartSleepingChild();
    ASSERT_GT(child.pid, 0);
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    testing::internal::CaptureStderr();
    uint32_t before = IncrementDumpFileCounter();
    DumpProcess(static_cast<uint32_t>(child.pid), false, nullptr);
    DumpProcess(static_cast<uint32_t>(child.pid), false, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(old);
    if (err.find("Could not open requested process, last error: 1\n") != std::string::npos) {
        StopChild(child);
        GTEST_SKIP() << "tracing is refused here (EPERM); no dump can be written";
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dmp")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u) << err;
    std::string suffix1 = "_" + std::to_string(getpid()) + "_" + std::to_string(before + 1) + ".dmp";
    std::string suffix2 = "_" + std::to_string(getpid()) + "_" + std::to_string(before + 2) + ".dmp";
    EXPECT_TRUE(names[0].ends_with(suffix1) || names[1].ends_with(suffix1));
    EXPECT_TRUE(names[0].ends_with(suffix2) || names[1].ends_with(suffix2));
    // The child ran on after the dumps.
    EXPECT_EQ(kill(child.pid, 0), 0);
    std::string trace = GdbBacktrace(folder + "/" + names[0]);
    StopChild(child);
    if (trace.empty())
        GTEST_SKIP() << "gdb is not available";
#if !defined(KV_TSAN)
    // Under ThreadSanitizer gdb does not unwind the child's frames from a normal dump
    // (frame #0 stays unresolved); the dump itself is still checked above.
    EXPECT_NE(trace.find("SleepingChildBody"), std::string::npos) << trace;
#endif

    // An explicit name that exists already is refused; the old file is left alone.
    ChildProcess again = StartSleepingChild();
    testing::internal::CaptureStderr();
    DumpProcess(static_cast<uint32_t>(again.pid), false, (folder + "/" + names[0]).c_str());
    err = testing::internal::GetCapturedStderr();
    StopChild(again);
    EXPECT_NE(err.find("failed to create dump file, last error: 17\n"), std::string::npos) << err;
}

TEST_F(DumpServerTest, LongDumpPathComesBackCutAndTheListenerHearsOfIt)
{
    std::string path = folder;
    while (path.size() < 300)
        path += "/" + std::string(40, 'd');
    std::filesystem::create_directories(path);
    path += "/dump.dmp";
    ChildProcess child = StartSleepingChild();
    DumpRequest request;
    InitDumpRequest(request);
    request.myPid = static_cast<uint32_t>(child.pid);
    request.myCallstackHash = 77;
    request.myProductId = 1;
    strcpy(request.myCallstack, "stack text");
    strcpy(request.myLogGuid, "guid text");
    DumpResponse response;
    InitDumpResponse(response);
    RunDumpServerOn(-1, &listener);  // installs the listener only
    testing::internal::CaptureStderr();
    WriteDump(request, path.c_str(), response);
    std::string err = testing::internal::GetCapturedStderr();
    StopChild(child);
    if (response.myStatus == EPERM)
        GTEST_SKIP() << "tracing is refused here (EPERM)";
    ASSERT_EQ(response.myStatus, 0u) << err;
    EXPECT_EQ(strlen(response.myDumpPath), 259u);
    EXPECT_EQ(std::string(response.myDumpPath), path.substr(0, 259));
    ASSERT_EQ(listener.written.size(), 1u);
    EXPECT_EQ(listener.written[0], path);
    EXPECT_EQ(listener.lastHash, 77u);
    EXPECT_EQ(listener.lastCallstack, "stack text");
    EXPECT_EQ(listener.lastGuid, "guid text");
    EXPECT_EQ(listener.lastIds[0], 1u);
    EXPECT_TRUE(std::filesystem::exists(path));
}
