#include "qv/serverbox/messagehandler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qv/common/event.h"
#include "qv/common/messagereader.h"
#include "qv/support/echoserver.h"

using namespace qv::serverbox;
using qv::common::Event;
using qv::common::MessageReader;
using qv::common::MessageWriter;
using qv::common::SharedPtr;
using qv::common::WriteableMemoryStream;

namespace {

std::atomic<int> theMhDestroyed{0};

// Records what it is told; answers each message of type 1 with type 100 + its body.
class MhRecorder final : public MessageHandler {
public:
    bool OnConnected(WriteableMemoryStream& reply) override
    {
        ++connected;
        for (uint16_t type : hello)
            reply.BeginMessage(type);
        return acceptConnection;
    }
    bool OnMessage(MessageReader& message, WriteableMemoryStream& reply) override
    {
        std::string body(message.GetBodySize(), '\0');
        message.GetSource()->Read(body.data(), uint32_t(body.size()));
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(std::to_string(message.GetType()) + ":" + body);
        if (message.GetType() == 1) {
            reply.BeginMessage(100);
            reply.WriteRaw(body.data(), uint32_t(body.size()));
        }
        if (received.size() >= wanted)
            gotWanted.Set();
        return message.GetType() != 666;
    }
    void OnDisconnected() override
    {
        ++disconnected;
        ended.Set();
    }
    void Destroy() override
    {
        ++theMhDestroyed;
        delete this;
    }
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::vector<uint16_t> hello;
    bool acceptConnection = true;
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    std::atomic<size_t> wanted{1};
    Event gotWanted;
    Event ended;
    std::mutex mutex;
    std::vector<std::string> received;
};

// "slow.test" resolves once the test lets it.
Event theMhResolveGate;

bool MhLookup(const char* name, uint32_t* address)
{
    if (std::string(name) == "slow.test")
        theMhResolveGate.Wait(5000);
    else if (std::string(name) != "echo.test")
        return false;
    *address = htonl(INADDR_LOOPBACK);
    return true;
}

class MessageHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveSockets = TCPSocket::GetLiveCount();
        destroyedAtStart = theMhDestroyed.load();
        core = new IoCore(nullptr);
        ASSERT_TRUE(core->Start(3));
        TCPSocket::SetIoCore(core);
        Resolver::SetLookup(MhLookup);
        resolver = new Resolver();
        handler = SharedPtr<MhRecorder>::Adopt(new MhRecorder());
    }
    void TearDown() override
    {
        if (handler.Get())
            handler->Disconnect();
        handler.Reset();
        for (int i = 0; i < 400 && TCPSocket::GetLiveCount() > liveSockets; ++i)
            Event().Wait(5);
        EXPECT_EQ(TCPSocket::GetLiveCount(), liveSockets);
        delete resolver;
        Resolver::SetLookup(nullptr);
        core->Shutdown();
        delete core;
        TCPSocket::SetIoCore(nullptr);
    }
    // Drops the test's reference; true once the handler has been destroyed.
    bool ReleasedAndDestroyed()
    {
        handler.Reset();
        for (int i = 0; i < 400 && theMhDestroyed.load() == destroyedAtStart; ++i)
            Event().Wait(5);
        return theMhDestroyed.load() == destroyedAtStart + 1;
    }

    IoCore* core = nullptr;
    Resolver* resolver = nullptr;
    int liveSockets = 0;
    int destroyedAtStart = 0;
    SharedPtr<MhRecorder> handler;
};

} // namespace

TEST_F(MessageHandlerTest, EchoInOrderWithRepliesThenDisconnect)
{
    qvtest::EchoServer echo;
    handler->hello = {7, 8};
    handler->wanted = 2 + 2 + 12 + 12;
    MessageWriter writer;
    theMhResolveGate.Reset();
    ASSERT_TRUE(handler->Connect("slow.test", echo.port(), false, 0, resolver));
    EXPECT_EQ(handler->GetState(), MessageHandler::kResolving);
    // Written before the socket exists: goes out first, in order.
    writer.BeginMessage(5);
    writer.WriteRaw("early", 5);
    writer.BeginMessage(6);
    handler->SendMessage(writer);
    theMhResolveGate.Set();
    // Twelve messages of type 1 come back and are answered with 100 (echoed as 100).
    for (int i = 0; i < 12; ++i) {
        writer.BeginMessage(1);
        std::string body = "m" + std::to_string(i);
        writer.WriteRaw(body.data(), uint32_t(body.size()));
    }
    handler->SendMessage(writer);
    ASSERT_TRUE(handler->gotWanted.Wait(5000));
    std::vector<std::string> got = handler->Received();
    ASSERT_EQ(got.size(), 28u);
    // The queued messages precede the greeting written in OnConnected.
    EXPECT_EQ(got[0], "5:early");
    EXPECT_EQ(got[1], "6:");
    EXPECT_EQ(handler->connected.load(), 1);
    std::vector<std::string> ones;
    std::vector<std::string> hundreds;
    for (const std::string& line : got) {
        if (line.rfind("1:", 0) == 0)
            ones.push_back(line.substr(2));
        if (line.rfind("100:", 0) == 0)
            hundreds.push_back(line.substr(4));
    }
    ASSERT_EQ(ones.size(), 12u);
    EXPECT_EQ(ones, hundreds);
    EXPECT_EQ(ones[11], "m11");
    EXPECT_EQ(handler->GetState(), MessageHandler::kConnected);

    handler->Disconnect();
    handler->Disconnect();
    EXPECT_TRUE(handler->IsDisconnected());
    EXPECT_EQ(handler->disconnected.load(), 1);
    EXPECT_TRUE(ReleasedAndDestroyed());
}

TEST_F(MessageHandlerTest, RefusalsAndControlFailuresDisconnectOnce)
{
    qvtest::EchoServer echo;
    struct Case {
        const char* name;
        bool accept;
        uint16_t type;       // sent after connecting (0: nothing)
        bool controlShort;  // a value message without its value
    };
    const Case cases[] = {
        {"OnConnected refuses", false, 0, false},
        {"OnMessage refuses", true, 666, false},
        {"short control value", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler = SharedPtr<MhRecorder>::Adopt(new MhRecorder());
        destroyedAtStart = theMhDestroyed.load();
        handler->acceptConnection = c.accept;
        MessageWriter writer;
        if (c.type)
            writer.BeginMessage(c.type);
        if (c.controlShort) {
            writer.BeginControlMessage(2);
            writer.WriteUInt16(1);
        }
        ASSERT_TRUE(handler->Connect("127.0.0.1", echo.port(), false, 0, resolver));
        handler->SendMessage(writer);
        ASSERT_TRUE(handler->ended.Wait(5000));
        Event().Wait(20);
        EXPECT_EQ(handler->connected.load(), 1);
        EXPECT_EQ(handler->disconnected.load(), 1);
        EXPECT_TRUE(handler->IsDisconnected());
        EXPECT_TRUE(ReleasedAndDestroyed());
    }
}

TEST_F(MessageHandlerTest, ControlValueOnlyFromLoopbackAndFramesSplitAcrossReceives)
{
    qvtest::EchoServer echo;
    ASSERT_TRUE(handler->Connect("127.0.0.1", echo.port(), false, 0, resolver));
    MessageWriter writer;
    writer.BeginControlMessage(2);
    writer.WriteUInt32(0x00C0FFEE);
    writer.BeginMessage(9);
    handler->SendMessage(writer);
    ASSERT_TRUE(handler->gotWanted.Wait(5000));
    EXPECT_EQ(handler->GetControlValue(), 0x00C0FFEEu);

    // One frame in two sends: nothing is handled before its last byte.
    handler->gotWanted.Reset();
    handler->wanted = 2;
    std::string frame("\x00\x03\x00\x00\x04" "abc", 8);
    writer.WriteRaw(frame.data(), 3);
    handler->SendMessage(writer);
    Event().Wait(100);
    EXPECT_EQ(handler->Received().size(), 1u);
    writer.WriteRaw(frame.data() + 3, uint32_t(frame.size() - 3));
    handler->SendMessage(writer);
    ASSERT_TRUE(handler->gotWanted.Wait(5000));
    EXPECT_EQ(handler->Received().back(), "4:abc");

    qvtest::EchoServer other(nullptr, 0x7F000002);
    SharedPtr<MhRecorder> second = SharedPtr<MhRecorder>::Adopt(new MhRecorder());
    ASSERT_TRUE(second->Connect("127.0.0.2", other.port(), false, 0, resolver));
    writer.BeginControlMessage(2);
    writer.WriteUInt32(5);
    writer.BeginMessage(9);
    second->SendMessage(writer);
    ASSERT_TRUE(second->gotWanted.Wait(5000));
    EXPECT_EQ(second->GetControlValue(), 0u);
    second->Disconnect();
}

TEST_F(MessageHandlerTest, EndsWithoutSocketReleaseTheHandler)
{
    // Resolution failure: state 4, no callbacks, and nothing keeps the handler alive.
    ASSERT_TRUE(handler->Connect("nowhere.test", 80, false, 0, resolver));
    for (int i = 0; i < 400 && !handler->IsDisconnected(); ++i)
        Event().Wait(5);
    EXPECT_EQ(handler->GetState(), MessageHandler::kDisconnected);
    EXPECT_EQ(handler->connected.load(), 0);
    EXPECT_EQ(handler->disconnected.load(), 0);
    EXPECT_TRUE(ReleasedAndDestroyed());

    // A connect that fails inside the resolver callback: the end is reported once.
    handler = SharedPtr<MhRecorder>::Adopt(new MhRecorder());
    destroyedAtStart = theMhDestroyed.load();
    TCPSocket::SetRefuseRegistration(true);
    ASSERT_TRUE(handler->Connect("127.0.0.1", 9, false, 0, resolver));
    ASSERT_TRUE(handler->ended.Wait(5000));
    TCPSocket::SetRefuseRegistration(false);
    EXPECT_EQ(handler->GetState(), MessageHandler::kDisconnected);
    EXPECT_EQ(handler->connected.load(), 0);
    EXPECT_EQ(handler->disconnected.load(), 1);
    EXPECT_TRUE(ReleasedAndDestroyed());

    // Disconnected by its owner while the name is being resolved.
    handler = SharedPtr<MhRecorder>::Adopt(new MhRecorder());
    destroyedAtStart = theMhDestroyed.load();
    ASSERT_TRUE(handler->Connect("echo.test", 9, false, 0, resolver));
    handler->Disconnect();
    EXPECT_TRUE(ReleasedAndDestroyed());
}
