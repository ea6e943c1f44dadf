#include "qv/serverbox/tcpconnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qv/common/writeablememorystream.h"
#include "qv/serverbox/messageframes.h"
#include "qv/support/echoserver.h"
#include "qv/support/scriptedhttpserver.h"
#include "qv/support/testcertificates.h"

using namespace qv::serverbox;
using qv::common::Event;
using qv::common::MessageReader;
using qv::common::MessageWriter;
using qv::common::WriteBufferChain;

namespace {

std::string TcFrame(uint16_t type, const std::string& body, bool control = false)
{
    std::string frame;
    frame += char(body.size() >> 8);
    frame += char(body.size() & 0xFF);
    frame += char(control ? 2 : 0);
    frame += char(type >> 8);
    frame += char(type & 0xFF);
    return frame + body;
}

WriteBufferChain TcChain(const std::string& bytes)
{
    MessageWriter stream;
    stream.Write(bytes.data(), uint32_t(bytes.size()));
    return stream.TakeBuffers();
}

std::string TcBytes(MessageWriter& writer)
{
    std::string bytes;
    WriteBufferChain chain = writer.TakeBuffers();
    for (qv::common::WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        bytes.append(reinterpret_cast<const char*>(block->myData), size_t(block->myUsed));
    return bytes;
}

struct TcMessage {
    uint16_t type;
    std::string body;
    bool operator==(const TcMessage&) const = default;
};

// Reads the body of a message the connection handed out.
TcMessage TcTake(const MessageReader& message)
{
    std::string body(message.GetBodySize(), '\0');
    uint32_t got = message.GetSource()->Read(body.data(), uint32_t(body.size()));
    EXPECT_EQ(got, body.size());
    return {message.GetType(), body};
}

std::vector<TcMessage> TcDrain(TCPConnection* connection)
{
    std::vector<TcMessage> messages;
    MessageReader message;
    while (connection->ReadMessage(message))
        messages.push_back(TcTake(message));
    return messages;
}

bool TcLookup(const char* name, uint32_t* address)
{
    if (std::string(name) != "localhost" && std::string(name) != "echo.test")
        return false;
    *address = htonl(INADDR_LOOPBACK);
    return true;
}

class TCPConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveSockets = TCPSocket::GetLiveCount();
        liveConnections = TCPConnection::GetLiveCount();
        core = new IoCore(nullptr);
        ASSERT_TRUE(core->Start(3));
        TCPSocket::SetIoCore(core);
        Resolver::SetLookup(TcLookup);
        resolver = new Resolver();
    }
    void TearDown() override
    {
        for (TCPConnection* connection : connections)
            connection->CloseAndRelease();
        for (int i = 0; i < 400 && (TCPSocket::GetLiveCount() > liveSockets ||
                                    TCPConnection::GetLiveCount() > liveConnections);
             ++i)
            Event().Wait(5);
        EXPECT_EQ(TCPSocket::GetLiveCount(), liveSockets);
        EXPECT_EQ(TCPConnection::GetLiveCount(), liveConnections);
        delete resolver;
        Resolver::SetLookup(nullptr);
        core->Shutdown();
        delete core;
        TCPSocket::SetIoCore(nullptr);
    }
    TCPConnection* Make()
    {
        connections.push_back(TCPConnection::Create());
        return connections.back();
    }
    // Waits for the next application message.
    TcMessage Next(TCPConnection* connection)
    {
        MessageReader message;
        bool timedOut = false;
        if (!connection->WaitForMessageTimeout(5000, message, timedOut))
            return {0xFFFF, timedOut ? "timed out" : "disconnected"};
        return TcTake(message);
    }

    IoCore* core = nullptr;
    Resolver* resolver = nullptr;
    int liveSockets = 0;
    int liveConnections = 0;
    std::vector<TCPConnection*> connections;
};

} // namespace

TEST(TcpFrames, WriterProducesGoldenFrames)
{
    MessageWriter writer;
    writer.SetMessageLimit(TCPConnection::kMaxMessageLength);
    writer.BeginMessage(0x1234);
    writer.WriteUInt32(0xA1B2C3D4);
    writer.BeginMessage(7);  // type only
    writer.BeginControlMessage(2);
    writer.WriteUInt32(0x01020304);
    writer.BeginMessage(9);
    writer.WriteUInt8(0x55);
    EXPECT_EQ(TcBytes(writer), std::string("\x00\x04\x00\x12\x34\xA1\xB2\xC3\xD4"
                                           "\x00\x00\x00\x00\x07"
                                           "\x00\x04\x02\x00\x02\x01\x02\x03\x04"
                                           "\x00\x01\x00\x00\x09\x55",
                                           9 + 5 + 9 + 6));

    // The whole 16-bit body length for TCP writers.
    std::string body(65535, 'b');
    writer.BeginMessage(3);
    writer.WriteRaw(body.data(), uint32_t(body.size()));
    EXPECT_EQ(TcBytes(writer), TcFrame(3, body));
}

TEST(TcpFrames, ControlMessagesAreConsumed)
{
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t remote;
        FrameResult result;
        uint32_t value;  // starts at 77
    };
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    const uint32_t other = htonl(0x7F000002);
    const Case cases[] = {
        {"keep-alive", TcFrame(1, "", true), loopback, FrameResult::kControl, 77},
        {"keep-alive with bytes", TcFrame(1, "xyz", true), loopback, FrameResult::kControl, 77},
        {"value from 127.0.0.1", TcFrame(2, std::string("\x00\x00\x01\x02", 4), true), loopback, FrameResult::kControl, 258},
        {"value with extra bytes", TcFrame(2, std::string("\x00\x00\x00\x05zz", 6), true), loopback,
         FrameResult::kControl, 5},
        {"value from 127.0.0.2", TcFrame(2, std::string("\x00\x00\x01\x02", 4), true), other, FrameResult::kControl,
         77},
        {"value too short", TcFrame(2, "ab", true), loopback, FrameResult::kControlFailed, 77},
        {"unknown, long", TcFrame(9, std::string(3000, 'u'), true), loopback, FrameResult::kControl, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCPConnection::ReadStream stream;
        // The next frame stays whole behind each control message.
        stream.AppendChain(TcChain(c.bytes + TcFrame(5, "next")));
        MessageReader message;
        uint32_t value = 77;
        EXPECT_EQ(TakeFrame(stream, message, c.remote, value), c.result);
        EXPECT_EQ(value, c.value);
        ASSERT_EQ(TakeFrame(stream, message, c.remote, value), FrameResult::kApplication);
        EXPECT_EQ(TcTake(message), (TcMessage{5, "next"}));
        EXPECT_EQ(TakeFrame(stream, message, c.remote, value), FrameResult::kIncomplete);
    }
}

TEST_F(TCPConnectionTest, FramesSplitAtEveryByteArriveWhenComplete)
{
    std::vector<std::pair<std::string, TcMessage>> frames = {
        {TcFrame(1, "", false), {1, ""}},
        {TcFrame(1, "", true), {0, ""}},  // control: never shown
        {TcFrame(0x0203, "hello"), {0x0203, "hello"}},
        {TcFrame(2, std::string("\x00\x00\x00\x09", 4), true), {0, ""}},
        {TcFrame(0xFFFF, std::string(1500, 'z')), {0xFFFF, std::string(1500, 'z')}},
    };
    std::string all;
    std::vector<size_t> ends;
    for (auto& frame : frames) {
        all += frame.first;
        ends.push_back(all.size());
    }
    for (size_t split = 0; split <= all.size(); ++split) {
        SCOPED_TRACE(split);
        TCPConnection* connection = TCPConnection::Create();
        std::vector<TcMessage> expected;
        for (size_t i = 0; i < frames.size(); ++i)
            if (ends[i] <= split && frames[i].second.type != 0)
                expected.push_back(frames[i].second);
        if (split > 0)
            connection->OnSocketData(TcChain(all.substr(0, split)));
        EXPECT_EQ(TcDrain(connection), expected);
        expected.clear();
        for (size_t i = 0; i < frames.size(); ++i)
            if (ends[i] > split && frames[i].second.type != 0)
                expected.push_back(frames[i].second);
        if (split < all.size())
            connection->OnSocketData(TcChain(all.substr(split)));
        EXPECT_EQ(TcDrain(connection), expected);
        // Without a socket, a value is not from 127.0.0.1.
        EXPECT_EQ(connection->GetControlValue(), 0u);
        connection->CloseAndRelease();
    }
}

TEST_F(TCPConnectionTest, TimedWaitReadsBufferedOrTimesOut)
{
    TCPConnection* connection = Make();
    MessageReader message;
    bool timedOut = false;
    EXPECT_FALSE(connection->WaitForMessageTimeout(0, message, timedOut));
    EXPECT_TRUE(timedOut);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection->WaitForMessageTimeout(60, message, timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));

    connection->OnSocketData(TcChain(TcFrame(4, "ab")));
    EXPECT_TRUE(connection->WaitForMessageTimeout(0, message, timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(TcTake(message), (TcMessage{4, "ab"}));

    // A message arriving during the wait ends it.
    std::thread late([connection] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        connection->OnSocketData(TcChain(TcFrame(6, "late")));
    });
    EXPECT_TRUE(connection->WaitForMessageTimeout(5000, message, timedOut));
    late.join();
    EXPECT_EQ(TcTake(message), (TcMessage{6, "late"}));
}

TEST_F(TCPConnectionTest, EchoKeepsOrderOfMessagesSentBeforeResolution)
{
    qvtest::EchoServer echo;
    TCPConnection* connection = Make();
    MessageWriter writer;
    writer.SetMessageLimit(TCPConnection::kMaxMessageLength);
    writer.BeginMessage(1);
    writer.WriteText8("first", 5);
    writer.BeginMessage(2);
    connection->Send(writer);
    EXPECT_EQ(connection->GetState(), TCPConnection::kResolving);
    ASSERT_TRUE(connection->Connect("echo.test", echo.port(), false, 0, resolver));
    writer.BeginMessage(3);
    std::string big(65535, 'B');
    writer.WriteRaw(big.data(), uint32_t(big.size()));
    connection->Send(writer);
    EXPECT_EQ(Next(connection), (TcMessage{1, std::string("\x00\x05" "first", 7)}));
    EXPECT_EQ(Next(connection), (TcMessage{2, ""}));
    EXPECT_EQ(Next(connection), (TcMessage{3, big}));
    EXPECT_EQ(connection->GetState(), TCPConnection::kConnected);

    // A value from 127.0.0.1 is kept; the keep-alive is never shown.
    writer.BeginControlMessage(2);
    writer.WriteUInt32(0xCAFE0001);
    writer.BeginControlMessage(1);
    writer.BeginMessage(4);
    connection->Send(writer);
    EXPECT_EQ(Next(connection), (TcMessage{4, ""}));
    EXPECT_EQ(connection->GetControlValue(), 0xCAFE0001u);
    EXPECT_FALSE(connection->IsDisconnected());
    EXPECT_FALSE(connection->HasError());
}

TEST_F(TCPConnectionTest, ValueFromAnotherLoopbackAddressIsIgnored)
{
    qvtest::EchoServer echo(nullptr, 0x7F000002);
    TCPConnection* connection = Make();
    ASSERT_TRUE(connection->Connect("127.0.0.2", echo.port(), false, 0, resolver));
    MessageWriter writer;
    writer.BeginControlMessage(2);
    writer.WriteUInt32(99);
    writer.BeginMessage(8);
    connection->Send(writer);
    EXPECT_EQ(Next(connection), (TcMessage{8, ""}));
    EXPECT_EQ(connection->GetControlValue(), 0u);
}

TEST_F(TCPConnectionTest, EndsWakeWaiters)
{
    // A name that does not resolve.
    TCPConnection* unresolved = Make();
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        MessageReader message;
        result = unresolved->WaitForMessage(message) ? 1 : 0;
    });
    ASSERT_TRUE(unresolved->Connect("nowhere.test", 80, false, 0, resolver));
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(unresolved->IsDisconnected());
    EXPECT_FALSE(unresolved->HasError());

    // A closed port: the socket's error is kept; the text is the fixed one.
    TCPConnection* refused = Make();
    ASSERT_TRUE(refused->Connect("127.0.0.1", qvtest::ClosedLoopbackPort(), false, 0, resolver));
    EXPECT_EQ(Next(refused).body, "disconnected");
    EXPECT_TRUE(refused->HasError());
    EXPECT_EQ(refused->GetLastError(), ECONNREFUSED);
    EXPECT_STREQ(refused->GetErrorString(), TCPConnection::kErrorText);

    // A connect that fails inside the resolver callback: no socket is kept, waiters wake.
    TCPConnection* failed = Make();
    TCPSocket::SetRefuseRegistration(true);
    ASSERT_TRUE(failed->Connect("127.0.0.1", 9, false, 0, resolver));
    EXPECT_EQ(Next(failed).body, "disconnected");
    TCPSocket::SetRefuseRegistration(false);
    EXPECT_EQ(failed->GetState(), TCPConnection::kDisconnected);

    // Close from the owner wakes a waiter of a live connection.
    qvtest::EchoServer echo;
    TCPConnection* live = Make();
    ASSERT_TRUE(live->Connect("127.0.0.1", echo.port(), false, 0, resolver));
    std::thread closer([live] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        live->Close();
    });
    EXPECT_EQ(Next(live).body, "disconnected");
    closer.join();
    EXPECT_TRUE(live->IsDisconnected());
}

TEST_F(TCPConnectionTest, PeerCloseStillHandsOutBufferedMessages)
{
    // A peer that sends two frames and closes.
    int server = -1;
    uint16_t port = qvtest::ListenOnLoopback(&server);
    ASSERT_NE(port, 0);
    TCPConnection* connection = Make();
    ASSERT_TRUE(connection->Connect("127.0.0.1", port, false, 0, resolver));
    int peer = qvtest::AcceptWithin(server, 5000);
    ASSERT_GE(peer, 0);
    std::string bytes = TcFrame(1, "one") + TcFrame(2, "two");
    ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    close(peer);
    close(server);
    for (int i = 0; i < 400 && !connection->IsDisconnected(); ++i)
        Event().Wait(5);
    ASSERT_TRUE(connection->IsDisconnected());
    EXPECT_EQ(Next(connection), (TcMessage{1, "one"}));
    EXPECT_EQ(Next(connection), (TcMessage{2, "two"}));
    EXPECT_EQ(Next(connection).body, "disconnected");
    EXPECT_FALSE(connection->HasError());
}

TEST_F(TCPConnectionTest, TlsEcho)
{
    qvtest::TestCertificates& certificates = qvtest::SharedTestCertificates();
    ASSERT_TRUE(certificates.ok());
    qvtest::EchoServer echo(certificates.serverContext());
    TCPConnection* connection = Make();
    ASSERT_TRUE(connection->Connect("localhost", echo.port(), true, 0, resolver));
    MessageWriter writer;
    writer.BeginMessage(11);
    writer.WriteText8("sealed", 6);
    connection->Send(writer);
    EXPECT_EQ(Next(connection), (TcMessage{11, std::string("\x00\x06" "sealed", 8)}));

    // The name reaches the certificate check: another name fails.
    TCPConnection* wrong = Make();
    ASSERT_TRUE(wrong->Connect("echo.test", echo.port(), true, 0, resolver));
    EXPECT_EQ(Next(wrong).body, "disconnected");
}
