// The queuing socket's datagram building and splitting, its framing, the oversized packet,
// and a send that stays pending until the socket is writable.
#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/log.h"
#include "ostrel/core/streambundling.h"
#include "ostrel/support.h"
#include "ostrel/transport/iocompletionnotifier.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/packetin.h"
#include "ostrel/transport/packetqueue.h"
#include "ostrel/transport/queuingsocket.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/transportsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrel;

namespace {

constexpr uint16_t kQueueLocalPort = 4000;
// USER header (10), size field (2) and checksum (1) around the payload.
constexpr uint32_t kUserOverhead = 13;

class QueuingSocketTest : public ::testing::Test {
protected:
    QueuingSocketTest() : m_saved(GetStreamSettings(OstrelTest::kTestStreamType)) {
        GetStreamSettings(OstrelTest::kTestStreamType).GetBundling().Enable(0);
        m_socket = std::make_unique<QueuingSocket>(&m_transport.transport->GetNotifier(), 0, m_transport.transport.get());
    }
    ~QueuingSocketTest() override {
        m_queue.Clear();
        m_socket.reset();
        GetStreamSettings(OstrelTest::kTestStreamType) = m_saved;
    }

    PacketOut* Queue(const InetAddress& peer, uint32_t serializedSize, uint8_t flags = 0) {
        auto* payload = new Buffer(serializedSize - kUserOverhead);
        payload->SetContentSize(serializedSize - kUserOverhead);
        auto* packet = new PacketOut(nullptr, Packet::USER, flags, payload);
        payload->ReleaseRef();
        packet->SetPeerAddress(peer);
        packet->SetLocalUdpPort(kQueueLocalPort);
        packet->SetSourceVPort(VPort::Make(OstrelTest::kTestStreamType, 3));
        packet->SetDestinationVPort(VPort::Make(OstrelTest::kTestStreamType, 3));
        m_queue.Enqueue(packet);
        packet->ReleaseRef();
        return packet;
    }
    uint32_t Lost() {
        return static_cast<uint32_t>(
            m_transport.transport->GetCounters().Get(TransportCounters::kPacketsLost)->GetTotal(Time::Now()));
    }

    OstrelTest::GameModeCore m_core;
    StreamSettings m_saved;
    OstrelTest::PumpedTransport m_transport;
    PacketQueue m_queue{"Test Queue", nullptr};
    std::unique_ptr<QueuingSocket> m_socket;
    const InetAddress m_a{"10.0.0.1", 3074};
    const InetAddress m_b{"10.0.0.2", 3074};
};

} // namespace

TEST_F(QueuingSocketTest, BuildDatagramBundlesWhatFitsForOnePeer) {
    struct Case {
        const char* name;
        std::vector<int> peers;  // 0 = A, 1 = B, each packet 300 bytes
        uint32_t firstSize;
        int32_t left;
    };
    const Case cases[] = {{"three to A", {0, 0, 0}, 900, 0},
                          {"four to A", {0, 0, 0, 0}, 900, 1},
                          {"A, B, A", {0, 1, 0}, 600, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int peer : c.peers)
            Queue(peer == 0 ? m_a : m_b, 300);
        InetAddress to;
        Buffer* datagram = m_socket->BuildDatagram(m_queue, 1000, &to);
        ASSERT_NE(datagram, nullptr);
        EXPECT_EQ(datagram->GetContentSize(), c.firstSize);
        EXPECT_TRUE(to == m_a);
        EXPECT_EQ(m_queue.GetCount(), c.left);
        if (c.left > 0) {
            EXPECT_TRUE(m_queue.GetFirst()->GetPeerAddress() == (c.peers[1] == 1 ? m_b : m_a));
        }
        datagram->ReleaseRef();
        m_queue.Clear();
    }
}

TEST_F(QueuingSocketTest, NotReadyHeadHoldsBackTheQueue) {
    OstrelTest::ScriptedTime time;
    OstrelTest::ScopedTimeProvider provider(&time);
    GetStreamSettings(OstrelTest::kTestStreamType).GetBundling().Enable(100);
    time.Advance(50);
    Queue(m_a, 300);
    InetAddress to;
    EXPECT_EQ(m_socket->BuildDatagram(m_queue, 1000, &to), nullptr);
    EXPECT_EQ(m_queue.GetCount(), 1);
    time.Advance(100);
    Buffer* datagram = m_socket->BuildDatagram(m_queue, 1000, &to);
    ASSERT_NE(datagram, nullptr);
    datagram->ReleaseRef();
}

TEST_F(QueuingSocketTest, OversizedPacketIsDroppedAndCounted) {
    Queue(m_a, 1200);
    Queue(m_b, 300);
    OstrelTest::Capture().Take();
    InetAddress to;
    Buffer* datagram = m_socket->BuildDatagram(m_queue, 1000, &to);
    ASSERT_NE(datagram, nullptr);
    EXPECT_EQ(datagram->GetContentSize(), 300u);
    EXPECT_TRUE(to == m_b);
    EXPECT_EQ(m_queue.GetCount(), 0);
    EXPECT_EQ(Lost(), 1u);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Error) Packet of 1200 bytes exceeds the datagram limit");
    datagram->ReleaseRef();
}

TEST_F(QueuingSocketTest, ParseDatagramSplitsBundledPacketsAndStopsAtACorruptOne) {
    Queue(m_a, 40);
    Queue(m_a, 50);
    InetAddress to;
    Buffer* datagram = m_socket->BuildDatagram(m_queue, 1000, &to);
    ASSERT_NE(datagram, nullptr);
    ASSERT_EQ(datagram->GetContentSize(), 90u);
    PacketQueue incoming("Test Incoming", nullptr);
    EXPECT_EQ(m_socket->ParseDatagram(datagram, m_a, incoming), 2u);
    ASSERT_EQ(incoming.GetCount(), 2);
    EXPECT_EQ(incoming.GetFirst()->GetLocalUdpPort(), m_socket->GetPort());
    EXPECT_EQ(incoming.GetLast()->GetLocalUdpPort(), m_socket->GetPort());
    EXPECT_EQ(incoming.GetLast()->GetPayload()->GetContentSize(), 50u - kUserOverhead);
    incoming.Clear();

    datagram->GetData()[60] ^= 0xFF;  // inside the second packet
    EXPECT_EQ(m_socket->ParseDatagram(datagram, m_a, incoming), 1u);
    EXPECT_EQ(incoming.GetCount(), 1);
    incoming.Clear();
    datagram->ReleaseRef();
}

TEST_F(QueuingSocketTest, FramedDatagramsCarryTheFirstSectionLength) {
    m_socket->SetVDP(true);
    Queue(m_a, 40);
    Queue(m_a, 50, Packet::kFlagV);
    Queue(m_a, 60);
    InetAddress to;
    Buffer* datagram = m_socket->BuildDatagram(m_queue, 1000, &to);
    ASSERT_NE(datagram, nullptr);
    ASSERT_EQ(datagram->GetContentSize(), 2u + 150u);
    EXPECT_EQ(datagram->GetData()[0], 100);  // the two unflagged packets come first
    EXPECT_EQ(datagram->GetData()[1], 0);
    PacketQueue incoming("Test Incoming", nullptr);
    EXPECT_EQ(m_socket->ParseDatagram(datagram, m_a, incoming), 3u);
    incoming.Clear();
    auto* tiny = new Buffer(2);
    tiny->Write("\x01\x02", 2);
    EXPECT_EQ(m_socket->ParseDatagram(tiny, m_a, incoming), 0u);
    tiny->ReleaseRef();
    datagram->ReleaseRef();
}

TEST(QueuingSocketSend, PendingSendCompletesWhenWritable) {
    OstrelTest::PumpedTransport t;
    ASSERT_TRUE(t.Open());
    OstrelTest::RawUdp peer;
    QueuingSocket* socket = t.transport->FindSocket(t.port);
    ASSERT_NE(socket, nullptr);
    socket->SetForceSendPendingForTest(true);
    auto* datagram = new Buffer(4);
    datagram->Write("wait", 4);
    ASSERT_TRUE(socket->SendAndRelease(datagram, InetAddress("127.0.0.1", peer.port)));
    EXPECT_TRUE(socket->IsSendPending());
    EXPECT_FALSE(socket->IsSendDone());
    bool completed = false;
    for (int i = 0; i < 200 && !completed; ++i)
        completed = t.transport->GetNotifier().WaitAny(10) && socket->IsSendReady();
    EXPECT_TRUE(completed);
    EXPECT_EQ(peer.Receive(), (std::vector<uint8_t>{'w', 'a', 'i', 't'}));
    socket->ReleaseSendContext();
    EXPECT_FALSE(socket->IsSendPending());
    socket->SetForceSendPendingForTest(false);
}

TEST(QueuingSocketSend, EmptyAndMissingBuffersAreRefused) {
    OstrelTest::PumpedTransport t;
    ASSERT_TRUE(t.Open());
    QueuingSocket* socket = t.transport->FindSocket(t.port);
    EXPECT_FALSE(socket->SendTo(nullptr, InetAddress("127.0.0.1", 9)));
    auto* empty = new Buffer(4);
    OstrelTest::Capture().Take();
    EXPECT_FALSE(socket->SendAndRelease(empty, InetAddress("127.0.0.1", 9)));
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Warning) Trying to send UDP packet of size 0 to: 127.0.0.1:9");
    EXPECT_FALSE(socket->IsSendPending());
}
