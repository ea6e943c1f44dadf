// The NAT traversal engine with a test relay, adapter and echo service on a scripted clock:
// probe pacing and limits, expiry, refused messages, ping times and moved ports across two
// transports on loopback, echo replies, and the public-URL job.
#include "ostrel/core/buffer.h"
#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/support.h"
#include "ostrel/transport/jobgetpublicurl.h"
#include "ostrel/transport/natservices.h"
#include "ostrel/transport/nattraversalengine.h"
#include "ostrel/transport/nattraversalstream.h"
#include "ostrel/transport/transportsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrel;

namespace {

constexpr uint32_t kNatTrace = 0x40000;

struct TestRelay : NATRelayInterface {
    void Introduce(std::list<StationURL>& urls) override { prudp += static_cast<int>(urls.size()); }
    void Introduce(std::list<StationURL>& urls, StationURL&) override { udp += static_cast<int>(urls.size()); }
    int prudp = 0;
    int udp = 0;
};

struct TestAdapter : NATTransportAdapter {
    bool GetHeader(const uint8_t** header, uint32_t* length) override {
        *header = reinterpret_cast<const uint8_t*>("H");
        *length = 1;
        return true;
    }
    void SendRaw(StationURL& url, const uint8_t* bytes, uint32_t length) override {
        sent.emplace_back(reinterpret_cast<const char*>(bytes), length);
        targets.push_back(url.GetURL().CStr());
    }
    std::vector<std::string> sent;
    std::vector<std::string> targets;
};

struct TestEcho : NATEchoInterface {
    void BuildRequest(const Buffer& request, Buffer& output, StationURL& target) override {
        output.Write(request.GetData(), const_cast<Buffer&>(request).GetContentSize());
        target = StationURL(station.c_str());
        ++requests;
    }
    std::string station = "udp:/address=10.0.0.9;port=5000";
    int requests = 0;
};

std::vector<uint8_t> ProbeMessage(uint8_t kind, uint32_t id, uint64_t time) {
    std::vector<uint8_t> bytes = {kind};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(id >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(time >> (8 * i)));
    return bytes;
}

class NATEngineTest : public ::testing::Test {
protected:
    NATEngineTest() : m_provider(&m_time), m_engine(m_transport.transport.get()) {
        m_engine.SetOwnConnectionID(77);
        EXPECT_TRUE(m_engine.RegisterAdapter(StationURL::kUdp, &m_adapter));
        EXPECT_TRUE(m_engine.RegisterRelay(&m_relay));
    }
    ~NATEngineTest() override { TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS); }
    uint64_t Now() { return Time::Now().GetValue(); }
    void Message(StationURL& from, const std::vector<uint8_t>& bytes) {
        m_engine.OnMessage(from, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    OstrelTest::GameModeCore m_core;
    OstrelTest::ScriptedTime m_time;
    OstrelTest::ScopedTimeProvider m_provider;
    OstrelTest::PumpedTransport m_transport;
    TestAdapter m_adapter;
    TestRelay m_relay;
    NATTraversalEngine m_engine;
    StationURL m_peer{"udp:/address=10.0.0.2;port=3074;QNCID=42"};
};

} // namespace

TEST_F(NATEngineTest, RegistrationsRefuseDoublesAndWrongTypes) {
    TestAdapter other;
    EXPECT_FALSE(m_engine.RegisterAdapter(StationURL::kUdp, &other));
    EXPECT_FALSE(m_engine.RegisterAdapter(StationURL::kPrudp, &other));
    EXPECT_FALSE(m_engine.RegisterRelay(&m_relay));
    ASSERT_NE(m_engine.GetStream(), nullptr);
    EXPECT_EQ(m_transport.transport->GetVPortTable().FindStream(0x51), m_engine.GetStream());
    EXPECT_TRUE(m_engine.UnregisterRelay());
    EXPECT_EQ(m_transport.transport->GetVPortTable().FindStream(0x51), nullptr);
    EXPECT_FALSE(m_engine.UnregisterRelay());
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | kNatTrace);
    OstrelTest::Capture().Take();
    EXPECT_FALSE(m_engine.PrepareNATTraversal(m_peer));
    EXPECT_EQ(OstrelTest::Capture().Take(),
              std::vector<std::string>{"PrepareNATTraversal: no NATRelayInterface registered"});
    EXPECT_TRUE(m_engine.RegisterRelay(&m_relay));
    StationURL noId("udp:/address=10.0.0.3;port=3074");
    EXPECT_FALSE(m_engine.PrepareNATTraversal(noId));
    EXPECT_FALSE(m_engine.UnregisterAdapter(StationURL::kPrudp));
    EXPECT_TRUE(m_engine.UnregisterAdapter(StationURL::kUdp));
    EXPECT_FALSE(m_engine.UnregisterAdapter(StationURL::kUdp));
}

TEST_F(NATEngineTest, ProbesArePacedLimitedAndExpire) {
    ASSERT_TRUE(m_engine.PrepareNATTraversal(m_peer));
    const uint64_t created = Now();
    m_time.Advance(1);
    m_engine.Update();  // the relay hears of the probe; no PROBE yet
    EXPECT_EQ(m_relay.udp, 1);
    EXPECT_TRUE(m_adapter.sent.empty());
    m_time.Advance(100);
    m_engine.Update();  // within the update period: nothing
    EXPECT_TRUE(m_adapter.sent.empty());
    for (int i = 0; i < 15; ++i) {
        m_time.Advance(501);
        m_engine.Update();
    }
    ASSERT_EQ(m_adapter.sent.size(), NATTraversalEngine::kMaxProbesWithoutReply);
    const std::string& probe = m_adapter.sent.front();
    ASSERT_EQ(probe.size(), 1u + NATTraversalEngine::kProbeMessageSize);
    EXPECT_EQ(probe[0], 'H');
    EXPECT_EQ(probe[1], NATTraversalEngine::PROBE);
    EXPECT_EQ(static_cast<uint8_t>(probe[2]), 77);
    EXPECT_EQ(m_engine.GetPingTime(m_peer), 0xFFFFFFFFu);
    // Refreshed, it outlives its first minute; then it goes at the first update after expiry.
    m_engine.PrepareNATTraversal(m_peer);
    const uint64_t refreshed = Now();
    m_time.Advance(static_cast<int64_t>(created + 60001 - Now()));
    m_engine.Update();
    EXPECT_EQ(m_engine.GetProbeList().GetProbes().size(), 1u);
    m_time.Advance(static_cast<int64_t>(refreshed + 60001 - Now()));
    m_engine.Update();
    EXPECT_TRUE(m_engine.GetProbeList().GetProbes().empty());
}

TEST_F(NATEngineTest, ShortAndAnonymousMessagesChangeNothing) {
    ASSERT_TRUE(m_engine.PrepareNATTraversal(m_peer));
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | kNatTrace);
    OstrelTest::Capture().Take();
    StationURL from("udp:/address=10.0.0.2;port=4000");
    Message(from, {});
    Message(from, {0});
    Message(from, {0, 1});
    Message(from, ProbeMessage(NATTraversalEngine::PROBE, 0, Now()));
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    EXPECT_TRUE(m_adapter.sent.empty());
    Message(from, {9, 1, 2});
    EXPECT_EQ(OstrelTest::Capture().Take(),
              std::vector<std::string>{"NAT: Received an invalid message of size 3 from udp:/address=10.0.0.2;port=4000"});
    StationURL probed;
    EXPECT_FALSE(m_engine.GetProbedURL(m_peer, &probed));
}

TEST_F(NATEngineTest, ProbeReplyMeasuresPingMovesPortAndRefusesForgedTimes) {
    // The clock counts from the program's first reading: move it past the oldest time the
    // cases send, so "too old" is not a time before the clock began.
    m_time.Advance(2 * NATTraversalEngine::kMaxReplyAge);
    ASSERT_TRUE(m_engine.PrepareNATTraversal(m_peer));
    StationURL from("udp:/address=10.0.0.2;port=4000");
    struct Case {
        const char* name;
        int64_t sentAgo;  // negative: a time in the future
        uint32_t expectedPing;
    };
    const Case cases[] = {{"from the future", -5, 0xFFFFFFFFu}, {"too old", 60001, 0xFFFFFFFFu}, {"fresh", 37, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message(from, ProbeMessage(NATTraversalEngine::PROBE_REPLY, 42, Now() - c.sentAgo));
        EXPECT_EQ(m_engine.GetPingTime(m_peer), c.expectedPing);
    }
    StationURL probed;
    ASSERT_TRUE(m_engine.GetProbedURL(m_peer, &probed));
    EXPECT_EQ(probed.GetPort(), 4000);

    // A PROBE from the peer is answered with its own time, unchanged.
    m_adapter.sent.clear();
    Message(from, ProbeMessage(NATTraversalEngine::PROBE, 42, 123456));
    ASSERT_EQ(m_adapter.sent.size(), 1u);
    const std::vector<uint8_t> reply(m_adapter.sent[0].begin() + 1, m_adapter.sent[0].end());
    EXPECT_EQ(reply, ProbeMessage(NATTraversalEngine::PROBE_REPLY, 77, 123456));
}

TEST_F(NATEngineTest, EchoReplyIsReadSafelyAndOnlyFromTheEchoStation) {
    TestEcho echo;
    ASSERT_TRUE(m_engine.RegisterEcho(&echo));
    CallContext context;
    ASSERT_TRUE(m_engine.FetchPublicURL(&context, StationURL::kUdp));
    EXPECT_FALSE(m_engine.FetchPublicURL(&context, StationURL::kUdp));
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    scheduler->Dispatch(0xFFFFFFFF, 0);
    ASSERT_EQ(echo.requests, 1);
    ASSERT_EQ(m_adapter.sent.size(), 1u);
    EXPECT_EQ(m_adapter.sent[0], std::string("H\x02", 2));

    std::vector<uint8_t> echoReply = {NATTraversalEngine::ECHO};
    const std::string text = "udp:/address=1.2.3.4;port=999";
    echoReply.insert(echoReply.end(), text.begin(), text.end());  // no terminator
    StationURL stranger("udp:/address=10.6.6.6;port=5000");
    Message(stranger, echoReply);
    EXPECT_FALSE(m_engine.GetPendingJob()->IsDone());
    StationURL station("udp:/address=10.0.0.9;port=5000");
    Message(station, echoReply);
    EXPECT_TRUE(m_engine.GetPendingJob()->IsDone());
    StationURL publicURL;
    ASSERT_TRUE(m_engine.GetPublicURL(StationURL::kUdp, &publicURL));
    EXPECT_EQ(publicURL.GetPort(), 999);
    EXPECT_EQ(publicURL.GetQNCID(), 77);

    m_time.Advance(250);
    scheduler->Dispatch(0xFFFFFFFF, 0);
    EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(echo.requests, 1);  // the answer came before the second request
    EXPECT_EQ(m_engine.GetPendingJob(), nullptr);
}

TEST_F(NATEngineTest, PublicURLJobFailsAfterTenRequests) {
    TestEcho echo;
    ASSERT_TRUE(m_engine.RegisterEcho(&echo));
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    CallContext context;
    ASSERT_TRUE(m_engine.FetchPublicURL(&context, StationURL::kUdp));
    for (int i = 0; i < 12; ++i) {
        scheduler->Dispatch(0xFFFFFFFF, 0);
        m_time.Advance(250);
    }
    EXPECT_EQ(echo.requests, 10);
    EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), JobGetPublicURL::kOperationAborted);
    EXPECT_EQ(m_engine.GetPendingJob(), nullptr);

    // A call cancelled before the first run ends the job without a request.
    CallContext cancelled;
    ASSERT_TRUE(m_engine.FetchPublicURL(&cancelled, StationURL::kUdp));
    cancelled.Cancel();
    scheduler->Dispatch(0xFFFFFFFF, 0);
    EXPECT_EQ(echo.requests, 10);
    EXPECT_EQ(m_engine.GetPendingJob(), nullptr);
}

TEST(NATTraversal, TwoEnginesProbeEachOtherOverLoopback) {
    OstrelTest::GameModeCore core;
    OstrelTest::ScriptedTime time;
    OstrelTest::ScopedTimeProvider provider(&time);
    OstrelTest::PumpedTransport a, b;
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    uint16_t bReplyPort = 0;
    ASSERT_TRUE(b.transport->Listen(0, &bReplyPort, false, 1));
    a.transport->SetDefaultLocalPort(a.port);
    b.transport->SetDefaultLocalPort(bReplyPort);  // B answers from another port than A probes
    TestRelay relayA, relayB;
    NATTraversalEngine engineA(a.transport.get(), a.scheduler), engineB(b.transport.get(), b.scheduler);
    engineA.SetOwnConnectionID(1);
    engineB.SetOwnConnectionID(2);
    ASSERT_TRUE(engineA.RegisterRelay(&relayA));
    ASSERT_TRUE(engineB.RegisterRelay(&relayB));
    StationURL target(("prudp:/address=127.0.0.1;port=" + std::to_string(b.port) + ";QNCID=2").c_str());
    ASSERT_TRUE(engineA.PrepareNATTraversal(target));
    time.Advance(1);
    a.Pump();
    EXPECT_EQ(relayA.prudp, 1);
    time.Advance(501);
    a.Pump();  // the first PROBE leaves
    time.Advance(23);
    for (int i = 0; i < 2000 && engineA.GetPingTime(target) == 0xFFFFFFFFu; ++i) {
        b.Pump();
        a.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(engineA.GetPingTime(target), 23u);
    StationURL moved;
    ASSERT_TRUE(engineA.GetProbedURL(target, &moved));
    EXPECT_EQ(moved.GetPort(), bReplyPort);
    EXPECT_GE(engineB.GetStream()->GetMessageCount(), 1u);
    EXPECT_GE(engineA.GetStream()->GetMessageCount(), 1u);
}
