#include "qv/serverbox/iocore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/iocp/iocp.h"
#include "qv/common/event.h"
#include "qv/common/logger.h"

using namespace qv::serverbox;
using qv::common::Event;

namespace {

class Trace : public IIoCoreListener {
public:
    void OnIoCompleted(void* record, uint32_t bytes) override
    {
        Add("completed " + std::to_string(bytes) + (record == &myRecord ? " mine" : " other"));
    }
    void OnIoFailed(void* record, int error) override
    {
        Add("failed " + std::to_string(error) + (record == &myRecord ? " mine" : " other"));
    }
    void HoldForCallback(bool hold) override
    {
        Add(hold ? "hold" : "release");
        if (!hold)
            myDone.Set();
    }
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return myLines;
    }

    int myRecord = 0;
    Event myDone;

private:
    std::mutex myMutex;
    std::vector<std::string> myLines;
};

class IoLineCapture : public qv::common::LoggerBackend {
public:
    IoLineCapture() : LoggerBackend(false)
    {
        qv::common::Logger* logger = qv::common::Logger::GetLoggers();
        myLevel = logger->GetLevel();
        logger->AddBackend(this);
        logger->SetLevel(qv::common::LOG_DEBUG4);
    }
    ~IoLineCapture() override
    {
        qv::common::Logger::GetLoggers()->SetLevel(myLevel);
        qv::common::Logger::GetLoggers()->RemoveBackend(this);
    }
    void Flush() override {}
    void Write(const char* line) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return myLines;
    }

private:
    std::mutex myMutex;
    std::vector<std::string> myLines;
    int myLevel;
};

int ConnectedPair(int* server)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    *server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return client;
}

} // namespace

TEST(IoCore, IdlePollWaitsAboutAPollPeriodWithoutLogging)
{
    IoCore manual(nullptr);
    ASSERT_TRUE(manual.Start(2));
    IoLineCapture capture;
    auto start = std::chrono::steady_clock::now();
    manual.Poll();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(elapsed.count(), 90);
    EXPECT_LE(elapsed.count(), 200);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(IoCore, NullRecordIsLoggedAndDropped)
{
    IoCore core(nullptr);
    ASSERT_TRUE(core.Start(2));
    Trace trace;
    IoLineCapture capture;
    ASSERT_TRUE(Platform::Iocp::PostCompletion(core.GetPort(), 0, reinterpret_cast<uintptr_t>(&trace), nullptr));
    for (int i = 0; i < 100 && capture.Lines().empty(); ++i)
        Event().Wait(5);
    core.Shutdown();
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
    EXPECT_NE(lines[0].find("No data from IOCP. Err=0"), std::string::npos) << lines[0];
    EXPECT_TRUE(trace.Lines().empty());
}

TEST(IoCore, FailedReceiveIsBracketedByHolds)
{
    IoCore core(nullptr);
    ASSERT_TRUE(core.Start(3));
    EXPECT_EQ(core.GetWorkerCount(), 3);
    int server;
    int client = ConnectedPair(&server);
    Trace trace;
    ASSERT_TRUE(core.RegisterSocket(&trace, client));
    uint8_t area[8];
    Platform::Iocp::Buffer buffer{sizeof(area), area};
    int error = 0;
    ASSERT_TRUE(Platform::Iocp::Receive(core.GetPort(), client, &buffer, 1, &trace.myRecord, &error));
    Platform::Iocp::CloseSocket(core.GetPort(), client);
    ASSERT_TRUE(trace.myDone.Wait(5000));
    core.Shutdown();
    close(server);
    std::vector<std::string> expected = {"hold", "failed 995 mine", "release"};
    EXPECT_EQ(trace.Lines(), expected);
}

TEST(IoCore, RegisterAfterShutdownAndShutdownTwice)
{
    IoCore core(nullptr);
    EXPECT_FALSE(core.IsStarted());
    ASSERT_TRUE(core.Start());
    EXPECT_GE(core.GetWorkerCount(), 2);
    core.Shutdown();
    EXPECT_TRUE(core.IsClosed());
    EXPECT_EQ(core.GetWorkerCount(), 0);
    EXPECT_EQ(core.GetPort(), nullptr);
    Trace trace;
    EXPECT_FALSE(core.RegisterSocket(&trace, 12345));
    core.Shutdown();
    EXPECT_FALSE(core.Start());
}

TEST(IoCore, FailedRegistrationIsLogged)
{
    IoCore core(nullptr);
    ASSERT_TRUE(core.Start(2));
    Trace trace;
    IoLineCapture capture;
    EXPECT_FALSE(core.RegisterSocket(&trace, -1));
    core.Shutdown();
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("CreateIoCompletionPort() in Iocp::RegisterSocket() returned INVALID HANDLE. Error = 22"),
              std::string::npos)
        << lines[0];
}
