#include "platform/iocp/iocp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

using namespace Platform::Iocp;

namespace {

int Listen(uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(fd, 1024), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int NewSocket()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

struct Result {
    bool ok;
    uint32_t bytes;
    uintptr_t key;
    void* record;
    int error;
};

Result Wait(Port* port, uint32_t milliseconds = 5000)
{
    Result r{};
    r.ok = GetQueuedCompletionStatus(port, &r.bytes, &r.key, &r.record, milliseconds, &r.error);
    return r;
}

class IocpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int error = 0;
        port = CreatePort(&error);
        ASSERT_NE(port, nullptr);
        listener = Listen(&listenPort);
    }
    void TearDown() override
    {
        DestroyPort(port);
        close(listener);
    }
    // A connected pair: client associated with the port under key 7, server side plain.
    void ConnectPair(int* client, int* server)
    {
        *client = NewSocket();
        int error = 0;
        ASSERT_TRUE(Associate(port, *client, 7, &error));
        int connectRecord = 0;
        ASSERT_TRUE(Connect(port, *client, htonl(INADDR_LOOPBACK), listenPort, &connectRecord, &error));
        Result done = Wait(port);
        ASSERT_TRUE(done.ok) << done.error;
        EXPECT_EQ(done.record, &connectRecord);
        EXPECT_EQ(done.key, 7u);
        *server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(*server, 0);
    }

    Port* port = nullptr;
    int listener = -1;
    uint16_t listenPort = 0;
};

} // namespace

TEST_F(IocpTest, ImmediateResultsAreQueuedNeverInline)
{
    int client;
    int server;
    ConnectPair(&client, &server);
    ASSERT_EQ(send(server, "hello", 5, 0), 5);
    // Data is there already: the receive finishes at once, yet only through the queue.
    uint8_t area[16];
    Buffer buffer{sizeof(area), area};
    int record = 0;
    int error = 0;
    usleep(20000);
    ASSERT_TRUE(Receive(port, client, &buffer, 1, &record, &error));
    Result got = Wait(port, 0);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.record, &record);
    EXPECT_EQ(got.bytes, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 5), "hello");
    Result idle = Wait(port, 50);
    EXPECT_FALSE(idle.ok);
    EXPECT_EQ(idle.error, kWaitTimeout);
    EXPECT_EQ(idle.record, nullptr);
    CloseSocket(port, client);
    close(server);
}

TEST_F(IocpTest, CloseWithPendingReceiveAborts)
{
    int client;
    int server;
    ConnectPair(&client, &server);
    uint8_t area[16];
    Buffer buffer{sizeof(area), area};
    int record = 0;
    int error = 0;
    ASSERT_TRUE(Receive(port, client, &buffer, 1, &record, &error));
    EXPECT_FALSE(Wait(port, 20).ok);
    CloseSocket(port, client);
    Result aborted = Wait(port);
    EXPECT_FALSE(aborted.ok);
    EXPECT_EQ(aborted.record, &record);
    EXPECT_EQ(aborted.error, kErrorOperationAborted);
    close(server);
}

TEST_F(IocpTest, GatheredSendCompletesOnceWithTheFullCount)
{
    int client;
    int server;
    ConnectPair(&client, &server);
    // Far more than the socket buffers hold: the send must be finished in parts.
    std::vector<uint8_t> data(4 * 2 * 1024 * 1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31 + 7);
    Buffer buffers[4];
    for (int i = 0; i < 4; ++i)
        buffers[i] = Buffer{uint32_t(data.size() / 4), data.data() + size_t(i) * data.size() / 4};
    int record = 0;
    int error = 0;
    ASSERT_TRUE(Send(port, client, buffers, 4, &record, &error));
    std::vector<uint8_t> received;
    std::thread reader([&] {
        uint8_t chunk[65536];
        while (received.size() < data.size()) {
            ssize_t got = recv(server, chunk, sizeof(chunk), 0);
            if (got <= 0)
                break;
            received.insert(received.end(), chunk, chunk + got);
        }
    });
    Result sent = Wait(port, 10000);
    reader.join();
    EXPECT_TRUE(sent.ok);
    EXPECT_EQ(sent.bytes, data.size());
    EXPECT_FALSE(Wait(port, 20).ok);  // exactly one completion
    EXPECT_TRUE(received == data);
    CloseSocket(port, client);
    close(server);
}

TEST_F(IocpTest, RefusedConnectIsAFailureCompletion)
{
    close(listener);
    listener = -1;
    int client = NewSocket();
    int error = 0;
    ASSERT_TRUE(Associate(port, client, 9, &error));
    int record = 0;
    ASSERT_TRUE(Connect(port, client, htonl(INADDR_LOOPBACK), listenPort, &record, &error));
    Result refused = Wait(port);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.record, &record);
    EXPECT_EQ(refused.error, ECONNREFUSED);
    CloseSocket(port, client);
}

TEST_F(IocpTest, PeerCloseAndPostedCompletions)
{
    int client;
    int server;
    ConnectPair(&client, &server);
    uint8_t area[8];
    Buffer buffer{sizeof(area), area};
    int record = 0;
    int error = 0;
    ASSERT_TRUE(Receive(port, client, &buffer, 1, &record, &error));
    close(server);
    Result end = Wait(port);
    EXPECT_TRUE(end.ok);
    EXPECT_EQ(end.bytes, 0u);
    ASSERT_TRUE(PostCompletion(port, 3, 11, nullptr));
    Result posted = Wait(port);
    EXPECT_TRUE(posted.ok);
    EXPECT_EQ(posted.key, 11u);
    EXPECT_EQ(posted.record, nullptr);
    EXPECT_FALSE(Associate(port, client, 1, &error));  // twice
    CloseSocket(port, client);
    ClosePort(port);
    Result closed = Wait(port);
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(closed.error, kErrorPortClosed);
    EXPECT_FALSE(Associate(port, NewSocket(), 1, &error));
}

TEST_F(IocpTest, ThousandConcurrentSocketsWithSeveralWaiters)
{
    constexpr int kSockets = 1000;
    std::vector<int> clients(kSockets);
    std::vector<int> records(kSockets);
    std::atomic<int> connected{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> waiters;
    for (int w = 0; w < 3; ++w) {
        waiters.emplace_back([&] {
            while (connected + failed < kSockets) {
                Result r = Wait(port, 50);
                if (r.record)
                    (r.ok ? connected : failed)++;
            }
        });
    }
    std::thread acceptor([&] {
        std::vector<int> accepted;
        while (int(accepted.size()) < kSockets) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            accepted.push_back(fd);
        }
        for (int fd : accepted)
            close(fd);
    });
    for (int i = 0; i < kSockets; ++i) {
        clients[size_t(i)] = NewSocket();
        ASSERT_GE(clients[size_t(i)], 0);
        int error = 0;
        ASSERT_TRUE(Associate(port, clients[size_t(i)], uintptr_t(i), &error));
        ASSERT_TRUE(Connect(port, clients[size_t(i)], htonl(INADDR_LOOPBACK), listenPort, &records[size_t(i)], &error));
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    acceptor.join();
    EXPECT_EQ(connected.load(), kSockets);
    EXPECT_EQ(failed.load(), 0);
    for (int fd : clients)
        CloseSocket(port, fd);
}
