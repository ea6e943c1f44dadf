// Sockets on loopback through the completion port, the socket driver with its port scan,
// and the Berkeley driver's select.
#include "ostrel/core/log.h"
#include "ostrel/support.h"
#include "ostrel/transport/socket.h"
#include "ostrel/transport/socketdriver.h"
#include "platform/iocp/iocp.h"
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

class SocketPair : public ::testing::Test {
protected:
    void SetUp() override {
        int error = 0;
        m_port = Platform::Iocp::CreatePort(&error);
        ASSERT_NE(m_port, nullptr);
        m_sender = new Socket(1, m_port);
        m_receiver = new Socket(1, m_port);
        for (Socket* socket : {m_sender, m_receiver}) {
            ASSERT_TRUE(socket->Open(true));
            InetAddress local("127.0.0.1", 0);
            ASSERT_TRUE(socket->Bind(local));
            EXPECT_NE(local.GetPort(), 0);
            EXPECT_EQ(socket->GetLocalAddress().GetPort(), local.GetPort());
            EXPECT_EQ(socket->GetState(), Socket::kBound);
        }
    }
    void TearDown() override {
        delete m_sender;
        delete m_receiver;
        Platform::Iocp::DestroyPort(m_port);
    }

    // The next completion, handed back to its socket; the context it was for.
    IOCompletionContext* Complete(uint32_t timeout = 5000) {
        uint32_t bytes = 0;
        uintptr_t key = 0;
        void* record = nullptr;
        int error = 0;
        const bool ok = Platform::Iocp::GetQueuedCompletionStatus(m_port, &bytes, &key, &record, timeout, &error);
        if (record == nullptr)
            return nullptr;
        auto* context = static_cast<IOCompletionContext*>(record);
        EXPECT_EQ(key, reinterpret_cast<uintptr_t>(context->socket));
        Socket::CompleteRequest(context, ok, bytes, error);
        return context;
    }

    Platform::Iocp::Port* m_port = nullptr;
    Socket* m_sender = nullptr;
    Socket* m_receiver = nullptr;
};

} // namespace

TEST_F(SocketPair, DatagramsCrossThroughTheReactor) {
    uint8_t inbox[1000];
    InetAddress from;
    IOCompletionContext receive;
    ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    EXPECT_EQ(receive.state, IOCompletionContext::IO_PENDING);
    EXPECT_EQ(m_receiver->GetRequestResult(&receive), Socket::kErrorIncomplete);

    const char text[] = "hello over loopback";
    IOCompletionContext send;
    ASSERT_EQ(m_sender->SendTo(reinterpret_cast<const uint8_t*>(text), sizeof(text), m_receiver->GetLocalAddress(), &send),
              0);
    EXPECT_EQ(send.state, IOCompletionContext::READY_FOR_COMPL);  // done at once
    EXPECT_EQ(send.ioType, IOCompletionContext::NONE);
    EXPECT_EQ(send.bytesTransferred, sizeof(text));

    ASSERT_EQ(Complete(), &receive);
    EXPECT_EQ(receive.state, IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(m_receiver->GetRequestResult(&receive), 0);
    EXPECT_EQ(receive.bytesTransferred, sizeof(text));
    EXPECT_STREQ(reinterpret_cast<char*>(inbox), text);
    EXPECT_TRUE(from == m_sender->GetLocalAddress());

    // A datagram already waiting is received at once.
    ASSERT_EQ(m_sender->SendTo(reinterpret_cast<const uint8_t*>("x"), 1, m_receiver->GetLocalAddress(), &send), 0);
    receive = IOCompletionContext();
    for (int i = 0; i < 100 && receive.state != IOCompletionContext::READY_FOR_COMPL; ++i) {
        ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
        if (receive.state == IOCompletionContext::IO_PENDING) {
            ASSERT_EQ(Complete(), &receive);
        }
    }
    EXPECT_EQ(receive.bytesTransferred, 1u);
}

TEST_F(SocketPair, ForcedPendingSendCompletesLater) {
    m_sender->SetForceSendPendingForTest(true);
    const uint8_t bytes[300] = {7, 8, 9};
    IOCompletionContext send;
    ASSERT_EQ(m_sender->SendTo(bytes, sizeof(bytes), m_receiver->GetLocalAddress(), &send), 0);
    EXPECT_EQ(send.state, IOCompletionContext::IO_PENDING);
    EXPECT_EQ(send.ioType, IOCompletionContext::SENDING);
    ASSERT_EQ(Complete(), &send);
    EXPECT_EQ(send.state, IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(m_sender->GetRequestResult(&send), 0);
    EXPECT_EQ(send.bytesTransferred, sizeof(bytes));

    uint8_t inbox[1000];
    InetAddress from;
    IOCompletionContext receive;
    ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    if (receive.state == IOCompletionContext::IO_PENDING) {
        ASSERT_EQ(Complete(), &receive);
    }
    EXPECT_EQ(receive.bytesTransferred, sizeof(bytes));
    EXPECT_EQ(inbox[2], 9);
    m_sender->SetForceSendPendingForTest(false);
}

TEST_F(SocketPair, CloseWithAPendingReceiveCompletesItAsAborted) {
    uint8_t inbox[100];
    InetAddress from;
    IOCompletionContext receive;
    ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    ASSERT_EQ(receive.state, IOCompletionContext::IO_PENDING);
    m_receiver->Close();
    EXPECT_EQ(m_receiver->GetState(), Socket::kClosed);
    ASSERT_EQ(Complete(), &receive);
    EXPECT_EQ(receive.returnCode, Platform::Iocp::kErrorOperationAborted);
    m_receiver->Close();  // closed already: nothing
    EXPECT_EQ(m_receiver->GetState(), Socket::kClosed);
}

// A datagram longer than the receive buffer completes with an error, never cut, on both
// the immediate and the pending path; the next datagram arrives whole.
TEST_F(SocketPair, OversizedDatagramIsAnErrorNotACutPacket) {
    const std::vector<uint8_t> big(1200, 0xAB);
    const std::vector<uint8_t> small(10, 0x01);
    uint8_t inbox[1000];
    InetAddress from;
    IOCompletionContext send;
    IOCompletionContext receive;

    ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    ASSERT_EQ(receive.state, IOCompletionContext::IO_PENDING);
    ASSERT_EQ(m_sender->SendTo(big.data(), 1200, m_receiver->GetLocalAddress(), &send), 0);
    ASSERT_EQ(Complete(), &receive);
    EXPECT_EQ(receive.returnCode, EMSGSIZE);

    ASSERT_EQ(m_sender->SendTo(big.data(), 1200, m_receiver->GetLocalAddress(), &send), 0);
    ASSERT_EQ(m_sender->SendTo(small.data(), 10, m_receiver->GetLocalAddress(), &send), 0);
    EXPECT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), -1);
    EXPECT_EQ(receive.state, IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(receive.returnCode, EMSGSIZE);
    ASSERT_EQ(m_receiver->RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    ASSERT_EQ(receive.state, IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(receive.bytesTransferred, 10u);
}

TEST_F(SocketPair, OptionsAndDump) {
    EXPECT_TRUE(m_sender->SetRecvBufferSize(8192));
    EXPECT_TRUE(m_sender->SetSendBufferSize(8192));
    EXPECT_TRUE(m_sender->SetBroadcast(false));
    EXPECT_TRUE(m_sender->SetNonBlocking(true));
    EXPECT_TRUE(m_sender->SetMulticastInterface(0));
    TraceLog::GetInstance()->AddFlags(TraceLog::TRACE_INIT);
    OstrelTest::Capture().Take();
    m_sender->Dump(TraceLog::TRACE_INIT);
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = " Addr=127.0.0.1:" + std::to_string(m_sender->GetLocalAddress().GetPort()) +
                                 " State=1 RecvAddrLen=16 UDP? true VDP? false TrafficType=1 MTU=1000";
    EXPECT_NE(lines[0].find("Socket: handle=" + std::to_string(m_sender->GetHandle()) + expected), std::string::npos);
    m_sender->Close();
    EXPECT_FALSE(m_sender->SetSendBufferSize(8192));
    bool warned = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        warned |= line.find("SetSendBufferSize failed with error " + std::to_string(EBADF)) != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(Socket, SenderPortIsReadBackInHostOrder) {
    Socket sender(0);
    Socket receiver(0);
    ASSERT_TRUE(sender.Open(true));
    ASSERT_TRUE(receiver.Open(true));
    InetAddress fixed("127.0.0.1", 3074);
    if (!sender.Bind(fixed))
        GTEST_SKIP() << "port 3074 is in use on this host";
    InetAddress any("127.0.0.1", 0);
    ASSERT_TRUE(receiver.Bind(any));
    IOCompletionContext send;
    ASSERT_EQ(sender.SendTo(reinterpret_cast<const uint8_t*>("p"), 1, any, &send), 0);
    uint8_t inbox[16];
    InetAddress from;
    IOCompletionContext receive;
    // Without a completion port a pending receive is finished by GetRequestResult.
    ASSERT_EQ(receiver.RecvFrom(inbox, sizeof(inbox), &from, &receive), 0);
    for (int i = 0; i < 1000 && receiver.GetRequestResult(&receive) == Socket::kErrorIncomplete; ++i)
        Platform::Net::WaitReadable(nullptr, nullptr, 0, 1000, nullptr);
    ASSERT_EQ(receive.state, IOCompletionContext::READY_FOR_COMPL);
    EXPECT_EQ(from.GetPort(), 3074);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&from) + 2;  // family, then the port as on the wire
    EXPECT_EQ(raw[0], 0x0C);
    EXPECT_EQ(raw[1], 0x02);
    EXPECT_EQ(from.GetAddress(), 0x7F000001u);
}

namespace {

class ScriptedDriverSocket : public SocketDriver::Socket {
public:
    explicit ScriptedDriverSocket(std::vector<uint16_t>* bound, uint16_t firstAccepted)
        : m_bound(bound), m_firstAccepted(firstAccepted) {}
    bool Open(int32_t kind) override { return kind == SocketDriver::kDatagram; }
    void Close() override { ++closes; }
    bool Bind(uint16_t port) override {
        m_bound->push_back(port);
        return port >= m_firstAccepted;
    }
    int32_t RecvFrom(uint8_t*, uint32_t, SocketDriver::Peer* peer, uint32_t* length) override {
        peer->address = 0x0A000001;
        peer->port = 3074;
        *length = 5;
        return status;
    }
    int32_t SendTo(const uint8_t*, uint32_t length, const SocketDriver::Peer&, uint32_t* sent) override {
        *sent = length;
        return status;
    }
    int32_t Connect(const SocketDriver::Peer&) override { return status; }
    int32_t Recv(uint8_t*, uint32_t, uint32_t*) override { return status; }
    int32_t Send(const uint8_t*, uint32_t, uint32_t*) override { return status; }
    int32_t status = SocketDriver::kDone;
    int closes = 0;

private:
    std::vector<uint16_t>* m_bound;
    uint16_t m_firstAccepted;
};

class ScriptedDriver : public SocketDriver {
public:
    explicit ScriptedDriver(uint16_t firstAccepted) : m_firstAccepted(firstAccepted) {}
    SocketDriver::Socket* CreateSocket() override { return new ScriptedDriverSocket(&bound, m_firstAccepted); }
    void DestroySocket(SocketDriver::Socket* socket) override {
        ++destroyed;
        delete socket;
    }
    bool Select(SelectRequest*, uint32_t, uint32_t) override { return false; }
    std::vector<uint16_t> bound;
    int destroyed = 0;

private:
    uint16_t m_firstAccepted;
};

struct DriverScope {
    explicit DriverScope(SocketDriver* driver) { SocketDriver::SetCurrent(driver); }
    ~DriverScope() { SocketDriver::SetCurrent(nullptr); }
};

} // namespace

TEST(SocketDriver, PortZeroScansFrom9104) {
    struct Case {
        uint16_t firstAccepted;
        bool bound;
        uint16_t port;
        size_t tries;
    };
    const Case cases[] = {{9105, true, 9105, 2}, {9104, true, 9104, 1}, {9199, true, 9199, 96}, {9200, false, 0, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstAccepted);
        ScriptedDriver driver(c.firstAccepted);
        DriverScope use(&driver);
        {
            Socket socket(0);
            ASSERT_NE(socket.GetDriverSocket(), nullptr);
            ASSERT_TRUE(socket.Open(true));
            InetAddress address("127.0.0.1", 0);
            EXPECT_EQ(socket.Bind(address), c.bound);
            EXPECT_EQ(driver.bound.size(), c.tries);
            EXPECT_EQ(driver.bound.front(), 9104);
            if (c.bound) {
                EXPECT_EQ(address.GetPort(), c.port);
                EXPECT_EQ(socket.GetState(), Socket::kBound);
            }
        }
        EXPECT_EQ(driver.destroyed, 1);
    }
}

TEST(SocketDriver, StatusMapsIntoTheContext) {
    ScriptedDriver driver(1);
    DriverScope use(&driver);
    Socket socket(0);
    ASSERT_TRUE(socket.Open(true));
    auto* driverSocket = static_cast<ScriptedDriverSocket*>(socket.GetDriverSocket());
    struct Case {
        int32_t status;
        int answer;
        uint32_t state;
        int32_t code;
    };
    const Case cases[] = {{SocketDriver::kDone, 0, IOCompletionContext::READY_FOR_COMPL, 0},
                          {SocketDriver::kFailed, -1, IOCompletionContext::READY_FOR_COMPL, -1},
                          {SocketDriver::kWouldBlock, 0, IOCompletionContext::IO_PENDING, 0},
                          {SocketDriver::kInProgress, 0, IOCompletionContext::IO_PENDING, 0},
                          {7, -1, IOCompletionContext::IO_PENDING, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        driverSocket->status = c.status;
        IOCompletionContext context;
        context.state = IOCompletionContext::IO_PENDING;
        EXPECT_EQ(socket.SendTo(reinterpret_cast<const uint8_t*>("abc"), 3, InetAddress("10.0.0.1", 1), &context),
                  c.answer);
        EXPECT_EQ(context.state, c.state);
        EXPECT_EQ(socket.GetRequestResult(&context), c.code);
    }
    driverSocket->status = SocketDriver::kDone;
    uint8_t inbox[8];
    InetAddress from;
    IOCompletionContext context;
    EXPECT_EQ(socket.RecvFrom(inbox, sizeof(inbox), &from, &context), 0);
    EXPECT_EQ(from.GetAddress(), 0x0A000001u);
    EXPECT_EQ(from.GetPort(), 3074);
    // Options a driver owns answer without touching a system socket.
    EXPECT_TRUE(socket.SetSendBufferSize(8192));
    EXPECT_TRUE(socket.SetBroadcast(true));
    EXPECT_FALSE(socket.SetNonBlocking(true));
    socket.Close();
    socket.Close();
    EXPECT_EQ(driverSocket->closes, 1);
}

TEST(BerkeleySocketDriver, SelectNamesEachSocketOncePerSet) {
    BerkeleySocketDriver driver;
    SocketDriver::Socket* socket = driver.CreateSocket();
    ASSERT_TRUE(socket->Open(SocketDriver::kDatagram));
    SocketDriver::SelectRequest requests[3];
    requests[0] = {socket, SocketDriver::kWritable, 9};
    requests[1] = {socket, SocketDriver::kReadable | SocketDriver::kWritable, 9};
    requests[2] = {socket, SocketDriver::kReadable, 9};
    EXPECT_TRUE(driver.Select(requests, 3, 0));
    EXPECT_EQ(requests[0].result, 2u);
    EXPECT_EQ(requests[1].result, 2u);
    EXPECT_EQ(requests[2].result, 0u);  // nothing to read
    EXPECT_FALSE(driver.Select(&requests[2], 1, 0));
    EXPECT_EQ(requests[2].result, 0u);
    driver.DestroySocket(socket);
}
