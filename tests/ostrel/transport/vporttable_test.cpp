// The VPort table: registration with automatic ports, its limit, dispatch and the
// invalid-VPort listing.
#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/prudpstubs.h"
#include "ostrel/support.h"
#include "ostrel/transport/highlevelstream.h"
#include "ostrel/transport/packetin.h"
#include "ostrel/transport/vporttable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;
using OstrelTest::PRUDPStream;

namespace {

struct VPortTraceScope {
    explicit VPortTraceScope(uint32_t flags) : saved(TraceLog::GetInstance()->GetFlags()) {
        TraceLog::GetInstance()->ResetFlags(flags);
        OstrelTest::Capture().Take();
    }
    ~VPortTraceScope() { TraceLog::GetInstance()->ResetFlags(saved); }
    uint32_t saved;
};

class RecordingOwner : public VPortTable::Owner {
public:
    bool HandleInvalidPacket(Buffer*, const InetAddress& peer) override {
        invalid.push_back(peer);
        return true;
    }
    bool HasPacketInterceptor() override { return intercept; }
    bool InterceptPacket(StationURL& url) override {
        url.SetAddress("10.9.9.9");
        return consume;
    }
    std::vector<InetAddress> invalid;
    bool intercept = false;
    bool consume = false;
};

PacketIn* PacketTo(uint8_t vport) {
    PacketIn* packet = new PacketIn();
    packet->SetDestinationVPort(vport);
    packet->SetSourceVPort(0x12);
    packet->SetPeerAddress(InetAddress("127.0.0.1", 3074));
    return packet;
}

std::string Pointer(const void* p) {
    StringStream text;
    text << p;
    return text.CStr();
}

} // namespace

TEST(VPortTable, RegistrationTable) {
    VPortTraceScope trace(TraceLog::D_TRACE_TRANSPORT);
    VPortTable table;
    PRUDPStream a(1), b(1), c(1), d(5), e(5);
    struct Case {
        PRUDPStream* stream;
        uint8_t wanted;
        bool registered;
        uint8_t port;
    };
    const Case cases[] = {{&a, 0, true, 15}, {&b, 0, true, 14}, {&c, 0, true, 13}, {&d, 1, true, 1}, {&e, 1, false, 0}};
    for (const Case& k : cases) {
        uint8_t port = 0;
        EXPECT_EQ(table.RegisterStream(k.stream, k.wanted, &port), k.registered);
        EXPECT_EQ(port, k.port);
    }
    EXPECT_EQ(table.FindStream(31), &a);
    EXPECT_EQ(table.FindStream(30), &b);
    EXPECT_EQ(table.FindStream(29), &c);
    EXPECT_EQ(table.FindStream(0x51), &d);
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("Registered Stream 1,15 (VPort 31) to UDPTransport " + Pointer(&table) + ", Wanted 0"),
              std::string::npos);
    EXPECT_NE(lines[4].find("Stream 5,1 of UDPTransport " + Pointer(&table) + ", Already used by " + Pointer(&d)),
              std::string::npos);

    EXPECT_TRUE(table.UnregisterStream(1, 14));
    EXPECT_EQ(table.FindStream(30), nullptr);
    EXPECT_NE(OstrelTest::Capture().Take().at(0).find("Unregistered Stream 1,14 (VPort 30) from UDPTransport"),
              std::string::npos);
    EXPECT_FALSE(table.UnregisterStream(1, 14));
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
}

TEST(VPortTable, FifteenAutomaticPortsAndNoMore) {
    VPortTable table;
    std::vector<std::unique_ptr<PRUDPStream>> streams;
    for (int i = 0; i < 15; ++i) {
        streams.push_back(std::make_unique<PRUDPStream>(2));
        ASSERT_TRUE(table.RegisterStream(streams.back().get(), 0, nullptr));
    }
    PRUDPStream extra(2);
    OstrelTest::Capture().Take();
    uint8_t port = 99;
    EXPECT_FALSE(table.RegisterStream(&extra, 0, &port));
    EXPECT_EQ(port, 99);
    EXPECT_EQ(table.GetCount(), 15u);
    EXPECT_EQ(table.FindStream(0x20), nullptr);  // port 0 is never taken automatically
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("There are no more streams available.  The limit of 16 streams per process has been "
                                "reached"),
              std::string::npos);
    // Another type still has its own fifteen ports.
    PRUDPStream other(3);
    EXPECT_TRUE(table.RegisterStream(&other, 0, &port));
    EXPECT_EQ(port, 15);
}

TEST(VPortTable, DispatchDeliversToTheRegisteredStream) {
    VPortTable table;
    RecordingOwner owner;
    table.SetOwner(&owner);
    PRUDPStream stream(3);
    ASSERT_TRUE(table.RegisterStream(&stream, 2, nullptr));
    PacketIn* packet = PacketTo(0x32);
    table.DispatchPacket(packet);
    ASSERT_EQ(stream.m_delivered.size(), 1u);
    EXPECT_EQ(stream.m_delivered[0], packet);
    EXPECT_TRUE(owner.invalid.empty());
    // The interceptor may rewrite the peer; consuming drops the packet.
    owner.intercept = true;
    PacketIn* rewritten = PacketTo(0x32);
    table.DispatchPacket(rewritten);
    ASSERT_EQ(stream.m_delivered.size(), 2u);
    EXPECT_EQ(stream.m_delivered[1]->GetPeerAddress().GetAddress(), 0x0A090909u);
    owner.consume = true;
    table.DispatchPacket(PacketTo(0x32));
    EXPECT_EQ(stream.m_delivered.size(), 2u);
    table.ServiceStreams();
    EXPECT_EQ(stream.m_serviced, 1u);
}

TEST(VPortTable, RefusedPacketGoesToTheInvalidPacketHandling) {
    VPortTable table;
    RecordingOwner owner;
    table.SetOwner(&owner);
    PRUDPStream refusing(3, false);
    ASSERT_TRUE(table.RegisterStream(&refusing, 2, nullptr));
    table.DispatchPacket(PacketTo(0x32));
    ASSERT_EQ(owner.invalid.size(), 1u);
    EXPECT_EQ(owner.invalid[0].GetPort(), 3074);
}

TEST(VPortTable, MissListsTheValidVPortsInOrder) {
    VPortTable table;
    PRUDPStream high(5), low(1), middle(3);
    ASSERT_TRUE(table.RegisterStream(&high, 4, nullptr));
    ASSERT_TRUE(table.RegisterStream(&low, 7, nullptr));
    ASSERT_TRUE(table.RegisterStream(&middle, 1, nullptr));
    VPortTraceScope trace(TraceLog::D_TRACE_TRANSPORT_PROTO);
    table.DispatchPacket(PacketTo(0x99));
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Invalid VPort 153, dropping packet, valid VPorts are:"), std::string::npos);
    EXPECT_NE(lines[1].find("\tVPort 23 taken by Transport " + Pointer(&low)), std::string::npos);
    EXPECT_NE(lines[2].find("\tVPort 49 taken by Transport " + Pointer(&middle)), std::string::npos);
    EXPECT_NE(lines[3].find("\tVPort 84 taken by Transport " + Pointer(&high)), std::string::npos);
    EXPECT_EQ(table.GetCount(), 3u);
    EXPECT_TRUE(high.m_delivered.empty() && low.m_delivered.empty() && middle.m_delivered.empty());
}

TEST(HighLevelStream, RegistersDeliversAndUnregisters) {
    struct Probe : HighLevelStream {
        Probe(VPortTable* table) : HighLevelStream(6, 0, table) {}
        void OnMessage(StationURL& url, Buffer* payload, uint16_t localPort) override {
            text = url.GetURL().CStr();
            size = payload->GetContentSize();
            port = localPort;
        }
        std::string text;
        uint32_t size = 0;
        uint16_t port = 0;
    };
    VPortTable table;
    {
        Probe probe(&table);
        ASSERT_TRUE(probe.IsRegistered());
        EXPECT_EQ(probe.GetPort(), 15);
        PacketIn* packet = PacketTo(0x6F);
        packet->GetPayload()->Write("abcd", 4);
        packet->SetLocalUdpPort(5000);
        table.DispatchPacket(packet);
        EXPECT_EQ(probe.size, 4u);
        EXPECT_EQ(probe.port, 5000);
        StationURL url(probe.text.c_str());
        EXPECT_EQ(url.GetStreamType(), 1);
        EXPECT_EQ(url.GetStreamID(), 2);
        EXPECT_EQ(url.GetAddress(), "127.0.0.1");
        StationURL target("prudp:/address=10.0.0.1;port=1;stream=5;sid=3");
        EXPECT_FALSE(probe.Send(target, nullptr, 0));  // no transport takes it yet
    }
    EXPECT_EQ(table.GetCount(), 0u);
}
