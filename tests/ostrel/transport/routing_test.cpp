// Relay routing: the ROUTE payload, the switches of the routing component, and a packet
// from A to B through a relay R, which B's stream sees as coming from A.
#include "ostrel/core/buffer.h"
#include "ostrel/support.h"
#include "ostrel/transport/routingcomponent.h"
#include "ostrel/transport/transportsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace Ostrel;

TEST(RoutingStream, RoutePayloadGoldenBytes) {
    auto* datagram = new Buffer(100);
    for (uint32_t i = 0; i < 100; ++i)
        datagram->Write(reinterpret_cast<const uint8_t*>("\x5A"), 1);
    Buffer* payload = RoutingStream::BuildPayload(InetAddress("10.0.0.5", 3074), *datagram);
    ASSERT_EQ(payload->GetContentSize(), 106u);
    const std::vector<uint8_t> head(payload->GetData(), payload->GetData() + 6);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x0A, 0x02, 0x0C}));
    EXPECT_EQ(payload->GetData()[6], 0x5A);
    InetAddress address;
    Buffer* inner = nullptr;
    ASSERT_TRUE(RoutingStream::ParsePayload(*payload, &address, &inner));
    EXPECT_TRUE(address == InetAddress("10.0.0.5", 3074));
    EXPECT_TRUE(*inner == *datagram);
    inner->ReleaseRef();
    payload->SetContentSize(5);
    EXPECT_FALSE(RoutingStream::ParsePayload(*payload, &address, &inner));
    payload->ReleaseRef();
    datagram->ReleaseRef();
}

TEST(RoutingComponent, SwitchesAndOwnRelay) {
    OstrelTest::PumpedTransport first, second;
    RoutingComponent& routing = *first.transport->GetRouting();
    const InetAddress peer("10.0.0.5", 3074);
    routing.GetRoutingStream().AddRoute(peer, InetAddress("10.0.0.7", 3074));
    EXPECT_FALSE(routing.IsRouted(peer));  // off by default
    routing.SetEnabled(true);
    EXPECT_TRUE(routing.IsRegistered());
    EXPECT_EQ(first.transport->GetVPortTable().FindStream(0x81), &routing.GetRoutingStream());
    EXPECT_TRUE(routing.IsRouted(peer));
    routing.GetRoutingStream().AddRoute(peer, peer);
    EXPECT_FALSE(routing.IsRouted(peer));  // its own relay
    EXPECT_FALSE(routing.IsRouted(InetAddress("10.0.0.6", 3074)));
    EXPECT_EQ(routing.GetMaxDatagramSize(), 1000u);

    routing.AttachTransport(second.transport.get());
    EXPECT_EQ(first.transport->GetVPortTable().FindStream(0x81), nullptr);
    EXPECT_EQ(second.transport->GetVPortTable().FindStream(0x81), &routing.GetRoutingStream());
    routing.AttachTransport(first.transport.get());
    routing.SetEnabled(false);
    EXPECT_FALSE(routing.IsRegistered());
    EXPECT_EQ(first.transport->GetVPortTable().FindStream(0x81), nullptr);

    InetAddress relay;
    routing.MakeRelayAddress(peer, 17, &relay);
    EXPECT_TRUE(relay == InetAddress("255.0.0.0", 17));
    EXPECT_TRUE(routing.GetPortMap().at(17) == peer);
}

TEST(RoutingComponent, PacketThroughARelayKeepsTheFirstSendersAddress) {
    OstrelTest::PumpedTransport a, relay, b;
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(relay.Open());
    ASSERT_TRUE(b.Open());
    for (auto* t : {&a, &relay, &b})
        t->transport->GetRouting()->SetEnabled(true);
    a.transport->GetRouting()->GetRoutingStream().AddRoute(b.Address(), relay.Address());
    OstrelTest::RecordingStream streamA(a.transport.get(), 3), streamB(b.transport.get(), 3);
    ASSERT_TRUE(streamA.SendTo(b.Address(), "via relay", a.port, 3));
    for (int i = 0; i < 2000 && streamB.received.empty(); ++i) {
        a.Pump();
        relay.Pump();
        b.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(streamB.received.size(), 1u);
    EXPECT_EQ(streamB.received[0].bytes, "via relay");
    EXPECT_TRUE(streamB.received[0].from == a.Address());
    EXPECT_EQ(a.Counter(TransportCounters::kRoutedPacketsXmit), 1u);
    EXPECT_EQ(relay.Counter(TransportCounters::kForwardedPacketsXmit), 1u);
}
