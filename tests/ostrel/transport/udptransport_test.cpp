// The UDP transport on loopback: two transports, each pumped only by its scheduler's
// Dispatch, exchange USER packets; listening, refusals, invalid datagrams and the bound
// on socket passes per job run.
#include "ostrel/core/log.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/streambundling.h"
#include "ostrel/core/systemsetting.h"
#include "ostrel/support.h"
#include "ostrel/transport/iocompletionnotifier.h"
#include "ostrel/transport/network.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/queuingsocket.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/transportsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrel;
using OstrelTest::PumpedTransport;
using OstrelTest::RawUdp;
using OstrelTest::RecordingStream;

namespace {

bool PumpBothUntil(PumpedTransport& a, PumpedTransport& b, const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        a.Pump();
        b.Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class BundlingScope {
public:
    explicit BundlingScope(bool on) : m_saved(GetStreamSettings(OstrelTest::kTestStreamType)) {
        if (on)
            GetStreamSettings(OstrelTest::kTestStreamType).GetBundling().Enable(0);
    }
    ~BundlingScope() { GetStreamSettings(OstrelTest::kTestStreamType) = m_saved; }

private:
    StreamSettings m_saved;
};

class TraceScope {
public:
    explicit TraceScope(uint32_t flags) { TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | flags); }
    ~TraceScope() { TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS); }
};

} // namespace

TEST(UDPTransport, LoopbackPairExchangesUserPacketsBothWays) {
    struct Scenario {
        const char* name;
        bool bundling;
        uint32_t expectedDatagrams;  // for three packets queued before one flush
    };
    const Scenario scenarios[] = {{"bundling off", false, 3}, {"bundling on", true, 1}};
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        BundlingScope bundling(scenario.bundling);
        PumpedTransport a, b;
        ASSERT_TRUE(a.Open());
        ASSERT_TRUE(b.Open());
        RecordingStream streamA(a.transport.get(), 3), streamB(b.transport.get(), 3);
        ASSERT_TRUE(streamA.IsRegistered());

        // Ping-pong: each answer goes back to where the message came from.
        ASSERT_TRUE(streamA.SendTo(b.Address(), "ping", a.port, 3));
        ASSERT_TRUE(PumpBothUntil(a, b, [&] { return !streamB.received.empty(); }));
        EXPECT_EQ(streamB.received[0].bytes, "ping");
        EXPECT_EQ(streamB.received[0].from.GetPort(), a.port);
        EXPECT_EQ(streamB.received[0].localPort, b.port);
        ASSERT_TRUE(streamB.SendTo(streamB.received[0].from, "pong", b.port, 3));
        ASSERT_TRUE(PumpBothUntil(a, b, [&] { return !streamA.received.empty(); }));
        EXPECT_EQ(streamA.received[0].bytes, "pong");
        EXPECT_EQ(streamA.received[0].from.GetPort(), b.port);

        // Three packets queued without a flush leave at the next pump.
        const uint32_t sentBefore = a.Counter(TransportCounters::kPacketsSent);
        a.transport->SetSendImmediately(false);
        for (const char* text : {"one", "two", "three"})
            ASSERT_TRUE(streamA.SendTo(b.Address(), text, a.port, 3));
        EXPECT_EQ(a.transport->GetOutgoingQueue().GetCount(), 3);
        ASSERT_TRUE(PumpBothUntil(a, b, [&] { return streamB.received.size() == 4; }));
        EXPECT_EQ(a.Counter(TransportCounters::kPacketsSent) - sentBefore, scenario.expectedDatagrams);
        EXPECT_EQ(streamB.received[1].bytes, "one");
        EXPECT_EQ(streamB.received[3].bytes, "three");
        EXPECT_EQ(a.transport->GetOutgoingQueue().GetCount(), 0);
        EXPECT_EQ(b.transport->GetIncomingQueue().GetCount(), 0);
    }
}

TEST(UDPTransport, ListenCountsListenersAndReusesPortZeroByTrafficType) {
    PumpedTransport t;
    UDPTransport& transport = *t.transport;
    uint16_t first = 0, again = 0, other = 0;
    ASSERT_TRUE(transport.Listen(0, &first, false, 7));
    EXPECT_NE(first, 0);
    ASSERT_TRUE(transport.Listen(0, &again, false, 7));
    EXPECT_EQ(again, first);
    EXPECT_EQ(transport.GetListeningPortCount(), 1);
    EXPECT_EQ(transport.FindSocket(first)->GetListenerCount(), 2);
    ASSERT_TRUE(transport.Listen(0, &other, false, 8));
    EXPECT_NE(other, first);
    EXPECT_EQ(transport.GetListeningPortCount(), 2);

    EXPECT_TRUE(transport.StopListening(first));
    EXPECT_EQ(transport.GetListeningPortCount(), 2);
    EXPECT_TRUE(transport.StopListening(first));
    EXPECT_EQ(transport.GetListeningPortCount(), 1);
    EXPECT_FALSE(transport.StopListening(first));
    EXPECT_FALSE(transport.StopListening(1));
    EXPECT_TRUE(transport.StopListeningAll());
    EXPECT_EQ(transport.GetListeningPortCount(), 0);
    EXPECT_EQ(transport.GetNotifier().GetAllocatedCount(), 0u);
}

TEST(UDPTransport, NinthContextIsRefusedAndListenFails) {
    PumpedTransport t;
    UDPTransport& transport = *t.transport;
    for (uint32_t type = 1; type <= 4; ++type)
        ASSERT_TRUE(transport.Listen(0, nullptr, false, type));
    EXPECT_EQ(transport.GetNotifier().GetAllocatedCount(), IOCompletionNotifier::kSlotCount);
    EXPECT_EQ(transport.GetNotifier().Allocate(), nullptr);
    OstrelTest::Capture().Take();
    uint16_t port = 1234;
    EXPECT_FALSE(transport.Listen(0, &port, false, 5));
    EXPECT_TRUE(HasLine(OstrelTest::Capture().Take(), "UDPTransport failed to listen to port 0"));
    EXPECT_EQ(transport.GetListeningPortCount(), 4);
    EXPECT_EQ(transport.GetNotifier().GetAllocatedCount(), IOCompletionNotifier::kSlotCount);
}

TEST(UDPTransport, PacketForAClosedPortIsReleasedWithItsTrace) {
    TraceScope trace(TraceLog::D_TRACE_TRANSPORT);
    PumpedTransport t;
    ASSERT_TRUE(t.Open());
    RecordingStream stream(t.transport.get(), 3);
    OstrelTest::Capture().Take();
    ASSERT_TRUE(stream.SendTo(InetAddress("127.0.0.1", 9), "lost", 1, 3));
    EXPECT_TRUE(HasLine(OstrelTest::Capture().Take(), "Packet Released, Port 1 closed or not opened"));
    EXPECT_EQ(t.transport->GetOutgoingQueue().GetCount(), 0);
}

TEST(UDPTransport, SendRawRefusesOtherURLsAndMissingBuffers) {
    PumpedTransport t;
    ASSERT_TRUE(t.Open());
    RawUdp peer;
    auto* buffer = new Buffer(3);
    buffer->Write("raw", 3);
    StationURL prudp("prudp:/address=127.0.0.1;port=9");
    EXPECT_EQ(t.transport->SendRaw(prudp, buffer).GetReturnCode(), UDPTransport::kInvalidURL);
    StationURL udp(("udp:/address=127.0.0.1;port=" + std::to_string(peer.port)).c_str());
    EXPECT_EQ(t.transport->SendRaw(udp, nullptr).GetReturnCode(), UDPTransport::kInvalidArgument);
    t.transport->SetDefaultLocalPort(t.port);
    EXPECT_TRUE(t.transport->SendRaw(udp, buffer).IsSuccess());
    EXPECT_EQ(peer.Receive(), (std::vector<uint8_t>{'r', 'a', 'w'}));
    buffer->ReleaseRef();
}

TEST(UDPTransport, StartFailsWithoutTheSocketLibraryAndMakesNoPump) {
    UDPTransport::SetSocketStartupForTest([] { return false; });
    PumpedTransport t;
    EXPECT_EQ(t.transport->Start().GetReturnCode(), UDPTransport::kSocketStartupFailed);
    EXPECT_FALSE(t.transport->HasPump());
    UDPTransport::SetSocketStartupForTest(nullptr);
    EXPECT_TRUE(t.transport->Start().IsSuccess());
    EXPECT_TRUE(t.transport->HasPump());
}

TEST(UDPTransport, InvalidDatagramsAreLoggedOrIgnoredAndReachNoStream) {
    PumpedTransport t;
    ASSERT_TRUE(t.Open());
    RecordingStream stream(t.transport.get(), 3);
    RawUdp peer;
    const std::vector<uint8_t> junk = {0x01, 0x02, 0x03, 0x04, 0x05};
    const std::string expected = "(Warning) Received Invalid Packet of size 5 from 127.0.0.1:" +
                                 std::to_string(peer.port) + ",  Rejecting !";
    struct Case {
        const char* name;
        bool dump;
        bool ignored;
        size_t lines;
    };
    const Case cases[] = {{"plain", false, false, 1}, {"dumped", true, false, 2}, {"ignored", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.transport->DumpInvalidUDPPackets().Set(c.dump ? 1 : 0);
        if (c.ignored)
            RootTransport::IgnoreAddresses({InetAddress("127.0.0.1", 0)});
        OstrelTest::Capture().Take();
        const uint32_t before = t.Counter(TransportCounters::kPacketsReceived);
        ASSERT_TRUE(peer.SendTo(t.port, junk));
        for (int i = 0; i < 2000 && t.Counter(TransportCounters::kPacketsReceived) == before && !c.ignored; ++i) {
            t.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (int i = 0; i < 20; ++i) {
            t.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto lines = OstrelTest::Capture().Take();
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines > 0) {
            EXPECT_EQ(lines[0], expected);
        }
        if (c.lines > 1) {
            EXPECT_EQ(lines[1], "(Warning) Content is: 0102030405");
        }
        RootTransport::ClearIgnoredAddresses();
    }
    EXPECT_TRUE(stream.received.empty());
    EXPECT_EQ(t.transport->GetIncomingQueue().GetCount(), 0);
}

TEST(UDPTransport, JobRunMakesABoundedNumberOfSocketPasses) {
    PumpedTransport t;
    ASSERT_TRUE(t.Open());
    RawUdp peer;
    t.transport->SetMaxSocketPasses(4);
    const std::vector<uint8_t> junk = {0xEE, 0xEE, 0xEE};
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(peer.SendTo(t.port, junk));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    OstrelTest::Capture().Take();
    t.transport->RunOnce();
    EXPECT_EQ(t.transport->GetLastSocketPasses(), 4u);
    EXPECT_LE(t.Counter(TransportCounters::kPacketsReceived), 4u);
    for (int i = 0; i < 200 && t.Counter(TransportCounters::kPacketsReceived) < 12; ++i) {
        t.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(t.Counter(TransportCounters::kPacketsReceived), 12u);

    // A flood at the default bound: one dispatch stops after 64 passes at most.
    t.transport->SetMaxSocketPasses(UDPTransport::kDefaultMaxSocketPasses);
    for (int i = 0; i < 1000; ++i)
        peer.SendTo(t.port, junk);
    const uint32_t before = t.Counter(TransportCounters::kPacketsReceived);
    t.transport->RunOnce();
    EXPECT_LE(t.transport->GetLastSocketPasses(), UDPTransport::kDefaultMaxSocketPasses);
    EXPECT_LE(t.Counter(TransportCounters::kPacketsReceived) - before, UDPTransport::kDefaultMaxSocketPasses);
    OstrelTest::Capture().Take();
}

TEST(UDPTransport, PreferredPortReportsLocalURLsToTheNetwork) {
    Platform::Net::InterfaceInfo info{};
    Platform::Net::ParseDottedIPv4("10.0.0.1", &info.address);
    Platform::Net::ParseDottedIPv4("255.0.0.0", &info.netmask);
    info.flags = Platform::Net::kInterfaceBroadcast;
    Platform::Net::SetInterfaceListForTest(&info, 1);
    Network* network = Network::CreateNetwork();
    UDPTransport* transport = network->GetUDPTransport();
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(network->GetNATTraversalEngine(), nullptr);
    uint16_t port = 0;
    ASSERT_TRUE(transport->Listen(0, &port, true, 0));
    EXPECT_EQ(transport->GetDefaultLocalPort(), port);
    std::list<StationURL> urls;
    network->GetLocalURLs(urls);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls.front().GetPort(), port);
    EXPECT_EQ(std::string(urls.front().GetAddress().CStr()), "10.0.0.1");
    EXPECT_TRUE(transport->StopListening(port));
    network->GetLocalURLs(urls);
    EXPECT_TRUE(urls.empty());
    Network::ReleaseNetwork();
    Platform::Net::SetInterfaceListForTest(nullptr, 0);
}

TEST(UDPTransport, EmulatedExchangeNeverDeliversMoreThanWasPushed) {
    OstrelTest::GameModeCore core;
    const uint32_t packetsBefore = Packet::GetQuantityWaterMark().GetCurrent();
    {
        OstrelTest::ScriptedTime time;
        OstrelTest::ScopedTimeProvider provider(&time);
        PumpedTransport a, b;
        ASSERT_TRUE(a.Open());
        ASSERT_TRUE(b.Open());
        for (PumpedTransport* t : {&a, &b}) {
            for (EmulationDevice* device : std::initializer_list<EmulationDevice*>{
                     &t->transport->GetOutputEmulationDevice(), &t->transport->GetInputEmulationDevice()}) {
                device->SetLoss(0.1f);
                device->SetLatency(30);
                device->SetJitter(40);  // 50 +- 20 ms
                device->SetBandwidth(80000);
                device->Enable(true);
            }
        }
        // A's network duplicates what it sends: each datagram is pushed twice.
        a.transport->FindSocket(a.port)->GetOutputPipeline().SetDuplicateForTest(true);
        RecordingStream streamA(a.transport.get(), 3), streamB(b.transport.get(), 3);
        constexpr int kMessages = 40;
        for (int i = 0; i < kMessages; ++i) {
            ASSERT_TRUE(streamA.SendTo(b.Address(), "a" + std::to_string(i), a.port, 3));
            ASSERT_TRUE(streamB.SendTo(a.Address(), "b" + std::to_string(i), b.port, 3));
        }
        for (int i = 0; i < 400; ++i) {
            a.Pump();
            b.Pump();
            time.Advance(5);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        auto countEach = [](const std::vector<RecordingStream::Message>& received) {
            std::map<std::string, int> counts;
            for (const auto& message : received)
                ++counts[message.bytes];
            return counts;
        };
        const auto atB = countEach(streamB.received);
        const auto atA = countEach(streamA.received);
        for (const auto& [text, count] : atB)
            EXPECT_LE(count, 2) << text;
        for (const auto& [text, count] : atA)
            EXPECT_LE(count, 1) << text;
        // Two lossy stages each way keep about 80%; far fewer means something else lost them.
        EXPECT_GE(atB.size(), static_cast<size_t>(kMessages / 2));
        EXPECT_GE(atA.size(), static_cast<size_t>(kMessages / 2));
        EXPECT_GT(streamB.received.size(), atB.size());  // some duplicates got through
        for (PumpedTransport* t : {&a, &b}) {
            QueuingSocket* socket = t->transport->FindSocket(t->port);
            EXPECT_EQ(socket->GetOutputPipeline().GetQueuedCount() + socket->GetInputPipeline().GetQueuedCount(), 0u);
            EXPECT_EQ(t->transport->GetIncomingQueue().GetWaterMark().GetCurrent(), 0u);
            EXPECT_EQ(t->transport->GetOutgoingQueue().GetWaterMark().GetCurrent(), 0u);
        }
    }
    EXPECT_EQ(Packet::GetQuantityWaterMark().GetCurrent(), packetsBefore);
}

TEST(UDPTransport, ThreadPumpsWhileGameThreadsSendAndListen) {
    OstrelTest::GameModeCore core;
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    PumpedTransport a(true, scheduler), b(true, scheduler);
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    EXPECT_TRUE(a.transport->IsThreaded());
    RecordingStream streamA(a.transport.get(), 3), streamB(b.transport.get(), 3);
    constexpr int kPerThread = 40;
    // What B has received of a text, read under B's lock (its thread delivers under it).
    auto arrived = [&](const std::string& text) {
        TransportLockScope hold(b.transport->GetDispatchLock());
        return std::any_of(streamB.received.begin(), streamB.received.end(),
                           [&](const RecordingStream::Message& m) { return m.bytes == text; });
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                // A loaded machine may let the receiver's small socket buffer overflow: send again.
                for (int attempt = 0; attempt < 20 && !arrived(text); ++attempt) {
                    streamA.SendTo(b.Address(), text, a.port, 3);
                    for (int wait = 0; wait < 50 && !arrived(text); ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 10; ++i) {
            uint16_t port = 0;
            if (b.transport->Listen(0, &port, false, 9))
                b.transport->StopListening(port);
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> unique;
    {
        TransportLockScope hold(b.transport->GetDispatchLock());
        for (const RecordingStream::Message& message : streamB.received)
            unique.insert(message.bytes);
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(2 * kPerThread));
    EXPECT_EQ(b.transport->GetListeningPortCount(), 1);
    b.transport->RequestStop();
    a.transport->RequestStop();
}
