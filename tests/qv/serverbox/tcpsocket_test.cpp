#include "qv/serverbox/tcpsocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qv/common/event.h"
#include "qv/common/writeablememorystream.h"
#include "qv/support/echoserver.h"
#include "qv/support/scriptedhttpserver.h"
#include "qv/support/testcertificates.h"

using namespace qv::serverbox;
using qv::common::Event;
using qv::common::SharedPtr;
using qv::common::WriteBuffer;
using qv::common::WriteBufferChain;

namespace {

class Listener final : public ITCPSocketListener {
public:
    int AddRef() override { return ++myReferences; }
    int Release() override { return --myReferences; }
    void Destroy() override { delete this; }

    void OnConnected() override
    {
        ++connected;
        connectedEvent.Set();
    }
    void OnData(SharedPtr<WriteBuffer> chain) override
    {
        std::lock_guard<std::mutex> lock(myMutex);
        std::vector<int> sizes;
        for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get()) {
            data.append(reinterpret_cast<const char*>(block->myData), size_t(block->myUsed));
            sizes.push_back(block->myUsed);
        }
        chains.push_back(sizes);
        if (data.size() >= wanted)
            dataEvent.Set();
    }
    void OnDisconnected() override
    {
        ++disconnected;
        disconnectedEvent.Set();
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return data;
    }

    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    Event connectedEvent;
    Event dataEvent;
    Event disconnectedEvent;
    std::mutex myMutex;
    std::string data;
    std::vector<std::vector<int>> chains;
    size_t wanted = 1;

private:
    std::atomic<int> myReferences{1};
};

SockAddrIn Loopback(uint16_t port)
{
    SockAddrIn address;
    address.myAddress = htonl(INADDR_LOOPBACK);
    address.myPort = htons(port);
    return address;
}

WriteBufferChain SocketChain(const std::string& bytes)
{
    qv::common::WriteableMemoryStream stream;
    stream.Write(bytes.data(), uint32_t(bytes.size()));
    return stream.TakeBuffers();
}

class TCPSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveAtStart = TCPSocket::GetLiveCount();
        core = new IoCore(nullptr);
        ASSERT_TRUE(core->Start(3));
        TCPSocket::SetIoCore(core);
        listener = SharedPtr<Listener>::Adopt(new Listener());
    }
    void TearDown() override
    {
        if (socket.Get())
            socket->Close();
        socket.Reset();
        // Aborted operations still hold their sockets until the workers hand them back.
        for (int i = 0; i < 400 && TCPSocket::GetLiveCount() > liveAtStart; ++i)
            Event().Wait(5);
        EXPECT_EQ(TCPSocket::GetLiveCount(), liveAtStart);
        core->Shutdown();
        delete core;
        TCPSocket::SetIoCore(nullptr);
    }
    SharedPtr<ITCPSocketListener> AsListener() { return SharedPtr<ITCPSocketListener>(listener.Get()); }

    IoCore* core = nullptr;
    int liveAtStart = 0;
    SharedPtr<Listener> listener;
    SharedPtr<TCPSocket> socket;
};

int Option(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof(value);
    getsockopt(fd, level, name, &value, &length);
    return value;
}

} // namespace

TEST_F(TCPSocketTest, SendBeforeConnectEchoesAndOptionsAreSet)
{
    qvtest::EchoServer echo;
    socket = TCPSocket::Create(Loopback(echo.port()), false, AsListener(), 0);
    EXPECT_STREQ(socket->GetRemoteText(), ("127.0.0.1:" + std::to_string(echo.port())).c_str());
    listener->wanted = 5;
    socket->Send(SocketChain("early"));
    ASSERT_TRUE(listener->connectedEvent.Wait(5000));
    ASSERT_TRUE(listener->dataEvent.Wait(5000));
    EXPECT_EQ(listener->Data(), "early");
    int fd = socket->GetSocketHandle();
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(Option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPIDLE), TCPSocket::kKeepAliveIdleSeconds);
    EXPECT_EQ(Option(fd, IPPROTO_TCP, TCP_KEEPINTVL), TCPSocket::kKeepAliveIntervalSeconds);
    EXPECT_EQ(socket->GetState(), TCPSocket::kConnected);
    EXPECT_EQ(socket->GetRemoteIp(), htonl(INADDR_LOOPBACK));
    socket->Close();
    socket->Close();
    EXPECT_EQ(listener->disconnected.load(), 1);
}

TEST_F(TCPSocketTest, SixBuffersGoOutInTwoGatheredSends)
{
    qvtest::EchoServer echo;
    socket = TCPSocket::Create(Loopback(echo.port()), false, AsListener(), 0);
    ASSERT_TRUE(listener->connectedEvent.Wait(5000));
    // Six full buffers, linked by hand.
    std::string bytes;
    WriteBufferChain chain;
    for (int i = 5; i >= 0; --i) {
        WriteBufferChain block = WriteBufferChain::Adopt(WriteBuffer::Create());
        for (int j = 0; j < WriteBuffer::kCapacity; ++j)
            block->myData[j] = uint8_t('A' + (i * WriteBuffer::kCapacity + j) % 23);
        block->myUsed = WriteBuffer::kCapacity;
        block->myNext = chain;
        chain = block;
    }
    for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        bytes.append(reinterpret_cast<const char*>(block->myData), size_t(block->myUsed));
    int sends = TCPSocket::GetPostedSendCount();
    int buffers = TCPSocket::GetPostedSendBufferCount();
    listener->wanted = bytes.size();
    socket->Send(chain);
    ASSERT_TRUE(listener->dataEvent.Wait(5000));
    EXPECT_EQ(listener->Data(), bytes);
    EXPECT_EQ(TCPSocket::GetPostedSendCount() - sends, 2);
    EXPECT_EQ(TCPSocket::GetPostedSendBufferCount() - buffers, 6);
}

TEST_F(TCPSocketTest, ExactlyFourThousandBytesFillFourBuffers)
{
    // A peer of our own sends 4000 bytes once the socket is connected.
    uint16_t port = 0;
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    listen(server, 1);
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    socket = TCPSocket::Create(Loopback(port), false, AsListener(), 0);
    int peer = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(listener->connectedEvent.Wait(5000));
    listener->wanted = 4000;
    std::string block(4000, 'x');
    ASSERT_EQ(send(peer, block.data(), block.size(), MSG_NOSIGNAL), 4000);
    ASSERT_TRUE(listener->dataEvent.Wait(5000));
    size_t total = 0;
    {
        std::lock_guard<std::mutex> lock(listener->myMutex);
        for (auto& chain : listener->chains)
            for (int size : chain) {
                EXPECT_LE(size, WriteBuffer::kCapacity);
                total += size_t(size);
            }
    }
    EXPECT_EQ(total, 4000u);
    // The peer closes: one disconnection, no more data.
    listener->dataEvent.Reset();
    close(peer);
    ASSERT_TRUE(listener->disconnectedEvent.Wait(5000));
    EXPECT_EQ(listener->disconnected.load(), 1);
    EXPECT_EQ(listener->Data().size(), 4000u);
    EXPECT_EQ(socket->GetState(), TCPSocket::kClosed);
    socket->Close();
    EXPECT_EQ(listener->disconnected.load(), 1);
    close(server);
}

TEST_F(TCPSocketTest, ClosedPortAndRefusedRegistrationReportOnce)
{
    socket = TCPSocket::Create(Loopback(qvtest::ClosedLoopbackPort()), false, AsListener(), 0);
    ASSERT_TRUE(listener->disconnectedEvent.Wait(5000));
    EXPECT_EQ(listener->connected.load(), 0);
    EXPECT_EQ(listener->disconnected.load(), 1);
    EXPECT_EQ(socket->GetError(), ECONNREFUSED);

    SharedPtr<Listener> second = SharedPtr<Listener>::Adopt(new Listener());
    TCPSocket::SetRefuseRegistration(true);
    SharedPtr<TCPSocket> refused =
        TCPSocket::Create(Loopback(9), false, SharedPtr<ITCPSocketListener>(second.Get()), 0);
    TCPSocket::SetRefuseRegistration(false);
    // Reported during construction, before Create returned.
    EXPECT_EQ(second->disconnected.load(), 1);
    EXPECT_EQ(refused->GetState(), TCPSocket::kClosed);
    refused->Close();
    EXPECT_EQ(second->disconnected.load(), 1);
}

TEST_F(TCPSocketTest, CloseWithQueuedReceiveReportsOnce)
{
    qvtest::EchoServer echo;
    socket = TCPSocket::Create(Loopback(echo.port()), false, AsListener(), 0);
    ASSERT_TRUE(listener->connectedEvent.Wait(5000));
    socket->Close();
    socket.Reset();  // the aborted receive still holds the socket until it is handled
    ASSERT_TRUE(listener->disconnectedEvent.Wait(5000));
    Event().Wait(50);
    EXPECT_EQ(listener->disconnected.load(), 1);
}

TEST_F(TCPSocketTest, TlsEchoWithPin)
{
    qvtest::TestCertificates& certificates = qvtest::SharedTestCertificates();
    ASSERT_TRUE(certificates.ok());
    qvtest::EchoServer echo(certificates.serverContext());
    socket = TCPSocket::Create(Loopback(echo.port()), true, AsListener(), 0, "localhost");
    listener->wanted = 9;
    socket->Send(SocketChain("encrypted"));
    ASSERT_TRUE(listener->connectedEvent.Wait(5000));
    ASSERT_TRUE(listener->dataEvent.Wait(5000));
    EXPECT_EQ(listener->Data(), "encrypted");
    socket->Close();

    // A certificate for another name ends the connection.
    SharedPtr<Listener> wrongHost = SharedPtr<Listener>::Adopt(new Listener());
    SharedPtr<TCPSocket> other = TCPSocket::Create(Loopback(echo.port()), true,
                                                   SharedPtr<ITCPSocketListener>(wrongHost.Get()), 0, "other.test");
    ASSERT_TRUE(wrongHost->disconnectedEvent.Wait(5000));
    EXPECT_EQ(wrongHost->Data(), "");
    other->Close();
}
