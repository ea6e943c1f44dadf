#include "app/tcpconnection.h"
#include "app/tcpserversocket.h"
#include "app/toollink.h"
#include "kestle/memory/memallochelper.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;

// A base port with `count` free loopback ports after it (other programs share the machine).
int32_t FindFreePorts(uint32_t count) {
    for (int32_t base = 20000 + int32_t(getpid() % 2000) * 10; base < 60000; base += 37) {
        uint32_t free = 0;
        for (uint32_t i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(base + i));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            free += bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 1 : 0;
            close(fd);
        }
        if (free == count)
            return base;
    }
    return 0;
}

// Holds a port by binding a plain socket to it on loopback.
int TakePort(int32_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

class ToolLink : public ::testing::Test {
protected:
    void SetUp() override { TcpIpConnectionSystem::SetBindAddress(kLoopback); }
    void TearDown() override { TcpIpConnectionSystem::SetBindAddress(0); }

    // A connected pair over loopback: client and the server's accepted side.
    void Connect(TcpServerSocket& server, TcpConnection& client, TcpConnection** accepted) {
        const int32_t base = FindFreePorts(1);
        ASSERT_NE(base, 0);
        ASSERT_TRUE(server.Listen(base, 1));
        client.Connect("127.0.0.1", uint16_t(server.GetPort()), false);
        ASSERT_TRUE(client.IsConnectedStream());
        ASSERT_TRUE(server.WaitForConnection(5));
        *accepted = server.Accept();
        ASSERT_NE(*accepted, nullptr);
        EXPECT_FALSE(server.IsListening());
    }
};

TEST_F(ToolLink, ConnectionSystemStartsOnce) {
    Engine::Init::TcpIpConnectionSystem();
    Engine::Init::TcpIpConnectionSystem();
    EXPECT_TRUE(TcpIpConnectionSystem::IsStarted());
    TcpIpConnectionSystem::Shutdown();
    EXPECT_FALSE(TcpIpConnectionSystem::IsStarted());
}

TEST_F(ToolLink, ErrorMappingFromTheSystemError) {
    struct Case {
        int error;
        SocketResult result;
    } cases[] = {
        {EAGAIN, SocketResult_WouldBlock},        {EWOULDBLOCK, SocketResult_WouldBlock},
        {EMSGSIZE, SocketResult_MessageTooLong},  {ECONNABORTED, SocketResult_Closed},
        {ECONNRESET, SocketResult_Closed},        {ETIMEDOUT, SocketResult_Closed},
        {EPIPE, SocketResult_Closed},             {ENOBUFS, SocketResult_NoBufferSpace},
        {EBADF, SocketResult_Error},              {EINVAL, SocketResult_Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        errno = c.error;
        EXPECT_EQ(ReportSocketError("test"), c.result);
    }
}

TEST_F(ToolLink, BindFirstFreePortSkipsTakenPorts) {
    const int32_t base = FindFreePorts(3);
    ASSERT_NE(base, 0);
    int held[3] = {TakePort(base), TakePort(base + 1), -1};
    SocketRecord* record = nullptr;
    EXPECT_EQ(BindFirstFreePort(&record, base, 3, false), base + 2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ntohs(record->localAddress.port), base + 2);
    EXPECT_EQ(record->replyPort, -1);
    EXPECT_EQ(record->ownsRecord, 1);
    CloseSocketRecord(record);
    held[2] = TakePort(base + 2);
    record = reinterpret_cast<SocketRecord*>(uintptr_t(1));
    EXPECT_EQ(BindFirstFreePort(&record, base, 3, false), 0);
    EXPECT_EQ(record, nullptr);
    for (int fd : held)
        close(fd);
}

TEST_F(ToolLink, StreamExchangeAndPeerClose) {
    TcpServerSocket server;
    TcpConnection client;
    TcpConnection* accepted = nullptr;
    Connect(server, client, &accepted);
    if (!accepted)
        return;
    const char message[] = "ping over the link";
    uint32_t sent = 0;
    EXPECT_EQ(client.Send(message, sizeof message, &sent), SocketResult_Done);
    EXPECT_EQ(sent, sizeof message);
    EXPECT_EQ(accepted->WaitReadable(1000000), SocketResult_Done);
    EXPECT_EQ(accepted->IsReadable(1000000), SocketResult_Done);
    char buffer[64] = {};
    uint32_t received = 0;
    EXPECT_EQ(accepted->Receive(buffer, sizeof buffer, &received), SocketResult_Done);
    EXPECT_EQ(received, sizeof message);
    EXPECT_STREQ(buffer, message);
    EXPECT_STREQ(accepted->GetPeerAddressText(), "127.0.0.1");
    // Nothing waiting: the non-blocking receive would block.
    EXPECT_EQ(accepted->Receive(buffer, sizeof buffer, &received), SocketResult_TimedOutOrWouldBlock);
    EXPECT_EQ(accepted->IsReadable(1000), SocketResult_TimedOutOrWouldBlock);
    ToolLinkConnection* both[] = {&client, accepted};
    EXPECT_EQ(client.SelectAny(both, 2, 1000), SocketResult_TimedOutOrWouldBlock);
    // 3 MiB in 1 MiB chunks while the other side drains.
    std::vector<char> big(3 * 1048576, 'x');
    std::thread reader([accepted, &big] {
        std::vector<char> in(65536);
        size_t total = 0;
        while (total < big.size()) {
            uint32_t n = 0;
            if (accepted->IsReadable(1000000) != SocketResult_Done)
                break;
            if (accepted->Receive(in.data(), uint32_t(in.size()), &n) == SocketResult_Done)
                total += n;
        }
        EXPECT_EQ(total, big.size());
    });
    EXPECT_EQ(client.SendAll(big.data(), uint32_t(big.size())), SocketResult_Done);
    reader.join();
    // The peer closes: the receive reports it and the connection drops its record.
    client.Close();
    EXPECT_EQ(client.Send(message, 4, &sent), SocketResult_NoSocket);
    EXPECT_EQ(accepted->IsReadable(1000000), SocketResult_Done);
    EXPECT_EQ(accepted->Receive(buffer, sizeof buffer, &received), SocketResult_Closed);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(accepted->GetRecord(), nullptr);
    EXPECT_EQ(accepted->Receive(buffer, sizeof buffer, &received), SocketResult_NoSocket);
    System::Memory::DeleteObject(accepted);
}

TEST_F(ToolLink, SendToAClosedPeerRaisesNoSignal) {
    struct sigaction previous{};
    struct sigaction fatal{};
    fatal.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &fatal, &previous);
    TcpServerSocket server;
    TcpConnection client;
    TcpConnection* accepted = nullptr;
    Connect(server, client, &accepted);
    if (accepted) {
        System::Memory::DeleteObject(accepted);
        std::vector<char> data(65536, 'y');
        SocketResult result = SocketResult_Done;
        for (int i = 0; i < 100 && result == SocketResult_Done; ++i) {
            uint32_t sent = 0;
            result = client.Send(data.data(), uint32_t(data.size()), &sent);
        }
        EXPECT_EQ(result, SocketResult_Closed);
        EXPECT_EQ(client.GetRecord(), nullptr) << "a closed stream closes itself";
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(ToolLink, DatagramsKeepEmptyMessagesAndForceTheReplyPort) {
    const int32_t base = FindFreePorts(1);
    ASSERT_NE(base, 0);
    SocketRecord* record = nullptr;
    ASSERT_EQ(BindFirstFreePort(&record, base, 1, true), base);
    TcpConnection receiver(record);
    EXPECT_EQ(receiver.WaitReadable(0), SocketResult_NoSocket) << "only streams wait";
    EXPECT_FALSE(receiver.IsConnectedStream());
    TcpConnection sender;
    sender.ConnectToAddress(kLoopback, uint16_t(base), true);
    ASSERT_NE(sender.GetRecord(), nullptr);

    uint32_t sent = 0;
    EXPECT_EQ(sender.Send("", 0, &sent), SocketResult_Done);
    EXPECT_EQ(sent, 0u);
    int fd = sender.GetHandle();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(base));
    to.sin_addr.s_addr = htonl(kLoopback);
    ASSERT_EQ(sendto(fd, "", 0, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    char buffer[16];
    uint32_t received = 99;
    ASSERT_EQ(receiver.IsReadable(1000000), SocketResult_Done);
    EXPECT_EQ(receiver.Receive(buffer, sizeof buffer, &received), SocketResult_Done);
    EXPECT_EQ(received, 0u) << "an empty datagram is not a close";
    EXPECT_NE(receiver.GetRecord(), nullptr);

    receiver.SetReplyPort(6000);
    EXPECT_EQ(receiver.GetPeerPort(), htons(6000));
    ASSERT_EQ(sendto(fd, "hi", 2, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to), 2);
    ASSERT_EQ(receiver.IsReadable(1000000), SocketResult_Done);
    EXPECT_EQ(receiver.Receive(buffer, sizeof buffer, &received), SocketResult_Done);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(receiver.GetPeerPort(), htons(6000)) << "the sender's port is replaced";
    EXPECT_STREQ(receiver.GetPeerAddressText(), "127.0.0.1");
}

TEST_F(ToolLink, OperationsWithoutARecord) {
    TcpConnection idle;
    char buffer[4];
    uint32_t n = 7;
    EXPECT_EQ(idle.Receive(buffer, 4, &n), SocketResult_NoSocket);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(idle.Send(buffer, 4, &n), SocketResult_NoSocket);
    EXPECT_EQ(idle.SendAll(buffer, 4), SocketResult_NoSocket);
    EXPECT_EQ(idle.IsReadable(0), SocketResult_NoSocket);
    EXPECT_EQ(idle.WaitReadable(0), SocketResult_NoSocket);
    EXPECT_EQ(idle.GetPeerAddressText(), nullptr);
    EXPECT_EQ(idle.GetType(), 0);
    idle.Connect("no.such.host.invalid", 1, false);
    EXPECT_EQ(idle.GetRecord(), nullptr) << "an unresolved name does nothing";
    TcpServerSocket server;
    EXPECT_EQ(server.Accept(), nullptr);
    EXPECT_FALSE(server.WaitForConnection(0));
}

} // namespace
