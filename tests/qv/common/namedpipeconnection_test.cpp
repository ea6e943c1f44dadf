#include "qv/common/namedpipeconnection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipe/pipe.h"
#include "qv/common/imessagehandler.h"
#include "qv/common/logger.h"
#include "qv/common/messagereader.h"

using namespace qv::common;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<uint8_t> Frame(uint16_t type, const std::string& body)
{
    WriteableMemoryStream s;
    s.BeginMessage(type);
    s.WriteRaw(body.data(), static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> out;
    for (WriteBufferChain chain = s.TakeBuffers(); chain; chain = chain->myNext)
        out.insert(out.end(), chain->myData, chain->myData + chain->myUsed);
    return out;
}

void SendRaw(int fd, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::string Body(MessageReader& m)
{
    std::string body(m.GetBodySize(), '\0');
    EXPECT_EQ(m.GetSource()->Read(body.data(), static_cast<uint32_t>(body.size())), body.size());
    return body;
}

// Reads exactly count bytes from the peer end, waiting at most 5 s.
std::vector<uint8_t> ReadPeer(int fd, size_t count)
{
    std::vector<uint8_t> out;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (out.size() < count && Clock::now() < deadline) {
        uint8_t buffer[256];
        ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - out.size()), MSG_DONTWAIT);
        if (n > 0)
            out.insert(out.end(), buffer, buffer + n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

class Pair : public ::testing::Test {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_TRUE(Platform::PipeCreatePair(ends));
        peer = ends[0];
        connection = new NamedPipeConnection(ends[1]);
    }
    void TearDown() override
    {
        if (connection)
            connection->Release();
        if (peer >= 0)
            close(peer);
    }
    int peer = -1;
    NamedPipeConnection* connection = nullptr;
};

class CaptureBackend : public LoggerBackend {
public:
    CaptureBackend() : LoggerBackend(false) {}
    void Flush() override {}
    void Write(const char* line) override
    {
        std::lock_guard<std::mutex> lock(myLock);
        lines.push_back(line);
    }
    std::mutex myLock;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(Pair, SplitFramesQueueOnlyWhenWhole)
{
    std::vector<uint8_t> a = Frame(1, "hello"), b = Frame(2, ""), c = Frame(3, std::string(3000, 'x'));
    std::vector<uint8_t> wire;
    for (auto* f : {&a, &b, &c})
        wire.insert(wire.end(), f->begin(), f->end());
    // Byte by byte for the first frames, then the rest in one write.
    for (size_t i = 0; i < a.size() + 2; ++i) {
        SendRaw(peer, {wire[i]});
        if (i + 1 < a.size()) {
            MessageReader m;
            EXPECT_FALSE(connection->TryReceive(m));
        }
    }
    SendRaw(peer, std::vector<uint8_t>(wire.begin() + static_cast<long>(a.size()) + 2, wire.end()));
    const struct {
        uint16_t type;
        std::string body;
    } expected[] = {{1, "hello"}, {2, ""}, {3, std::string(3000, 'x')}};
    for (const auto& e : expected) {
        MessageReader m;
        bool timedOut = true;
        ASSERT_TRUE(connection->ReceiveWithin(m, 5000, timedOut) || connection->Receive(m));
        EXPECT_EQ(m.GetType(), e.type);
        EXPECT_EQ(Body(m), e.body);
    }
}

TEST_F(Pair, ReceiveWithinTimesOut)
{
    MessageReader m;
    bool timedOut = false;
    auto start = Clock::now();
    EXPECT_FALSE(connection->ReceiveWithin(m, 100, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
}

TEST_F(Pair, CloseWakesReceiver)
{
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        MessageReader m;
        result = connection->Receive(m) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection->Close();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(connection->IsClosed());
}

TEST_F(Pair, PeerDiesMidFrame)
{
    SendRaw(peer, Frame(5, "complete"));
    std::vector<uint8_t> partial = Frame(6, "cut short");
    partial.resize(7);
    SendRaw(peer, partial);
    close(peer);
    peer = -1;
    MessageReader m;
    ASSERT_TRUE(connection->Receive(m));  // what arrived whole before the end is kept
    EXPECT_EQ(m.GetType(), 5);
    EXPECT_EQ(Body(m), "complete");
    EXPECT_FALSE(connection->Receive(m));
    EXPECT_TRUE(connection->IsClosed());
    for (int i = 0; i < 500 && !connection->HasReaderFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(connection->HasReaderFinished());
}

TEST_F(Pair, OversizeFrameClosesWithoutTouchingTheQueue)
{
    std::vector<uint8_t> wire = Frame(7, "before");
    const uint8_t oversize[] = {0x7F, 0xFC, 0, 0, 8, 1, 2, 3};  // N = 32764
    wire.insert(wire.end(), oversize, oversize + sizeof oversize);
    SendRaw(peer, wire);
    MessageReader m;
    ASSERT_TRUE(connection->Receive(m));
    EXPECT_EQ(m.GetType(), 7);
    EXPECT_EQ(Body(m), "before");
    EXPECT_FALSE(connection->Receive(m));
    EXPECT_FALSE(connection->TryReceive(m));
    EXPECT_TRUE(connection->IsClosed());
    // The peer sees the end too.
    EXPECT_TRUE(ReadPeer(peer, 1).empty());
}

TEST_F(Pair, SendWritesFramesAndSurvivesAClosedPeer)
{
    WriteableMemoryStream out;
    out.BeginMessage(9);
    out.WriteUInt32(0xA1B2C3D4);
    out.BeginMessage(10);
    connection->Send(out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(ReadPeer(peer, 14), (std::vector<uint8_t>{0, 4, 0, 0, 9, 0xA1, 0xB2, 0xC3, 0xD4, 0, 0, 0, 0, 10}));
    close(peer);
    peer = -1;
    std::string big(100000, 'y');
    out.BeginMessage(11);
    for (int i = 0; i < 3; ++i)
        out.WriteBytes(big.data(), 30000), out.BeginMessage(11);
    connection->Send(out);  // no SIGPIPE; the connection ends
    EXPECT_TRUE(connection->IsClosed());
}

namespace {

class EchoHandler : public IMessageHandler {
public:
    bool OnConnected(WriteableMemoryStream& reply) override
    {
        reply.BeginMessage(100);
        return true;
    }
    bool OnMessage(MessageReader& message, WriteableMemoryStream& reply) override
    {
        if (message.GetType() == 0xDEAD)
            return false;
        reply.BeginMessage(static_cast<uint16_t>(message.GetType() + 1));
        std::string body = Body(message);
        reply.WriteRaw(body.data(), static_cast<uint32_t>(body.size()));
        ++messages;
        return true;
    }
    void OnDisconnected() override { disconnected = true; }
    std::atomic<int> messages{0};
    std::atomic<bool> disconnected{false};
};

} // namespace

TEST_F(Pair, HandlerRepliesAndCanEndTheConnection)
{
    SendRaw(peer, Frame(20, "early"));  // queued before the handler exists
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EchoHandler handler;
    connection->SetMessageHandler(&handler);
    std::vector<uint8_t> expected = Frame(100, "");
    std::vector<uint8_t> early = Frame(21, "early");
    expected.insert(expected.end(), early.begin(), early.end());
    EXPECT_EQ(ReadPeer(peer, expected.size()), expected);
    SendRaw(peer, Frame(30, "ping"));
    EXPECT_EQ(ReadPeer(peer, 9), Frame(31, "ping"));
    SendRaw(peer, Frame(0xDEAD, ""));
    for (int i = 0; i < 500 && !handler.disconnected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(handler.disconnected);
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(handler.messages.load(), 2);
}

TEST_F(Pair, DestroyWithBlockedReaderReturnsAtOnce)
{
    auto start = Clock::now();
    connection->Release();
    connection = nullptr;
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(Pair, DetachHandsThePipeOut)
{
    int pipe = connection->DetachPipeHandle();
    ASSERT_GE(pipe, 0);
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(connection->DetachPipeHandle(), -1);
    // The handle still works for its new owner.
    const char ping = 'p';
    ASSERT_EQ(send(pipe, &ping, 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(ReadPeer(peer, 1), std::vector<uint8_t>{'p'});
    connection->Release();
    connection = nullptr;
    close(pipe);
}

TEST(NamedPipeConnection, ConnectsByName)
{
    std::string path = "/tmp/qvpipe-" + std::to_string(getpid());
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.c_str());
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    NamedPipeConnection connection(path.c_str());
    int server = accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    EXPECT_FALSE(connection.IsClosed());
    SendRaw(server, Frame(77, "by name"));
    MessageReader m;
    ASSERT_TRUE(connection.Receive(m));
    EXPECT_EQ(m.GetType(), 77);
    EXPECT_EQ(Body(m), "by name");
    close(server);
    close(listener);
    unlink(path.c_str());
}

TEST(NamedPipeConnection, MissingNameLogsAndStaysClosed)
{
    CaptureBackend capture;
    Logger* logger = Logger::GetLoggers();
    int level = logger->GetLevel();
    logger->SetLevel(LOG_ERROR);
    logger->AddBackend(&capture);
    NamedPipeConnection connection("/nonexistent/sorvane-test-pipe");
    logger->RemoveBackend(&capture);
    logger->SetLevel(level);
    EXPECT_TRUE(connection.IsClosed());
    EXPECT_FALSE(connection.IsStarted());
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("CreateFileA failed 2"), std::string::npos);
    MessageReader m;
    EXPECT_FALSE(connection.Receive(m));
}
