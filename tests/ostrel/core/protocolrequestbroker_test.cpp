#include "ostrel/fakeendpoint.h"
#include "ostrel/support.h"
#include "ostrel/testprotocol.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/log.h"
#include "ostrel/core/message.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/transport/callprotocolmethodoperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ProtocolBrokerTests {

using namespace Ostrel;
using OstrelTest::FakeEndPoint;
using OstrelTest::TestProtocolClient;
using OstrelTest::TestProtocolServer;
using Bytes = std::vector<uint8_t>;

struct BrokerGameCore {
    BrokerGameCore() {
        SetThreadedScheduling(false);
        SetThreadSafety(true);
        Core::AcquireCore();
    }
    ~BrokerGameCore() {
        Core::ReleaseCore();
        SetThreadedScheduling(true);
    }
};

void Pump() {
    for (int i = 0; i < 4; ++i)
        DispatchPending(Core::GetCore()->GetScheduler());
}

Buffer* MakeBuffer(const Bytes& bytes) {
    auto* buffer = new Buffer(static_cast<uint32_t>(bytes.size()) + 1);
    if (!bytes.empty())
        buffer->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

void Process(ProtocolRequestBroker& broker, EndPoint* endpoint, const Bytes& bytes) {
    Buffer* buffer = MakeBuffer(bytes);
    CallProtocolMethodOperation operation;
    broker.ProcessMessage(&operation, endpoint, buffer);
    buffer->ReleaseRef();
}

Bytes Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool LogHas(const std::vector<std::string>& lines, const char* text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Two brokers joined by a pipe: the client side's protocol sends on endA, the server side
// answers on endB.
struct Pipe {
    BrokerGameCore core;
    ProtocolRequestBroker clientBroker;
    ProtocolRequestBroker serverBroker;
    FakeEndPoint endA{0, 0};
    FakeEndPoint endB{1234, 77};
    TestProtocolClient client;
    TestProtocolServer server;

    Pipe() {
        FakeEndPoint::Join(endA, endB);
        endA.RegisterEventHandler(&clientBroker);
        endB.RegisterEventHandler(&serverBroker);
        client.SetEndPoint(&endA);
        client.SetBroker(&clientBroker);
        server.SetBroker(&serverBroker);
        client.Initialize();
        server.Initialize();
        OstrelTest::Capture().Take();
    }
    ~Pipe() {
        client.Terminate();
        server.Terminate();
    }
};

ProtocolCallContext* NewContext() { return new ProtocolCallContext(); }

TEST(Message, FramingAndGoldenRequest) {
    Message message;
    EXPECT_EQ(message.GetContentSize(), 4u);
    EXPECT_EQ(message.GetPosition(), 4u);
    DOCoreTypes::Add(message, static_cast<uint8_t>(0x9D));
    DOCoreTypes::Add(message, 7u);
    DOCoreTypes::Add(message, 3u);
    Buffer* buffer = message.GetBuffer();
    const Bytes golden = {0x09, 0, 0, 0, 0x9D, 0x07, 0, 0, 0, 0x03, 0, 0, 0};
    EXPECT_EQ(Bytes(buffer->GetData(), buffer->GetData() + buffer->GetContentSize()), golden);
    EXPECT_EQ(message.GetHeaderValue(), 9u);
    EXPECT_EQ(message.GetPayloadSize(), 9u);
    EXPECT_TRUE(message.IsComplete());

    // Two messages back to back in one stream are split again; a cut one is refused.
    ByteStream joined;
    message.AppendTo(joined);
    message.AppendTo(joined);
    Message first;
    Message second;
    ASSERT_TRUE(Message::ExtractNext(joined, first));
    ASSERT_TRUE(Message::ExtractNext(joined, second));
    EXPECT_EQ(Bytes(first.GetBuffer()->GetData(), first.GetBuffer()->GetData() + 13), golden);
    EXPECT_EQ(Bytes(second.GetBuffer()->GetData(), second.GetBuffer()->GetData() + 13), golden);
    EXPECT_FALSE(joined.GetErrorFlag());
    for (uint32_t cut = 0; cut < golden.size(); ++cut) {
        SCOPED_TRACE(cut);
        Buffer* part = MakeBuffer(Bytes(golden.begin(), golden.begin() + cut));
        ByteStream stream(part);
        part->ReleaseRef();
        Message out;
        DOCoreTypes::Add(out, static_cast<uint8_t>(5));
        EXPECT_FALSE(Message::ExtractNext(stream, out));
        EXPECT_TRUE(stream.GetErrorFlag());
        EXPECT_EQ(out.GetContentSize(), 5u) << "the target is untouched";
    }

    Message copy;
    copy.AppendPayload(message);
    EXPECT_EQ(copy.GetBuffer()->GetContentSize(), 13u);
    copy.Reset();
    EXPECT_EQ(copy.GetContentSize(), 4u);
    OstrelTest::Capture().Take();
}

// A server answering method 3 with no results.
class BareServer : public ServerProtocol {
public:
    BareServer() : ServerProtocol(kRegisterWithBroker) { SetId(OstrelTest::kTestProtocolId); }
    void Dispatch(ByteStream& request, Message& results, bool& send, EndPoint*) override {
        uint32_t method = 0;
        DOCoreTypes::Extract(request, method);
        DOCoreTypes::Add(results, method | ClientProtocol::kResponseMethodFlag);
        send = true;
    }
};

TEST(ProtocolRequestBroker, GoldenResponses) {
    BrokerGameCore core;
    FakeEndPoint here;
    FakeEndPoint there;
    FakeEndPoint::Join(here, there);
    ProtocolRequestBroker broker;
    const Bytes request = {0x09, 0, 0, 0, 0x9D, 0x07, 0, 0, 0, 0x03, 0, 0, 0};
    struct Case {
        const char* name;
        bool bare;
        Bytes request;
        Bytes response;
    } cases[] = {
        {"success without results", true, request, {0x0A, 0, 0, 0, 0x1D, 0x01, 0x07, 0, 0, 0, 0x03, 0x80, 0, 0}},
        {"unreadable input", false, request, {0x0A, 0, 0, 0, 0x1D, 0x00, 0x02, 0x00, 0x01, 0x80, 0x07, 0, 0, 0}},
        {"unknown method", false, {0x09, 0, 0, 0, 0x9D, 0x07, 0, 0, 0, 0x09, 0, 0, 0},
         {0x0A, 0, 0, 0, 0x1D, 0x00, 0x02, 0x00, 0x01, 0x80, 0x07, 0, 0, 0}},
        {"add", false, Cat({{0x11, 0, 0, 0, 0x9D}, Le32(7), Le32(2), Le32(2), Le32(3)}),
         Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(7), Le32(0x8002), Le32(5)})},
        {"fail", false, Cat({{0x0D, 0, 0, 0, 0x9D}, Le32(8), Le32(3), Le32(0x8001000A)}),
         Cat({{0x0A, 0, 0, 0, 0x1D, 0x00}, Le32(0x8001000A), Le32(8)})},
        {"unregistered protocol 40", false, {0x09, 0, 0, 0, 0xA8, 0x07, 0, 0, 0, 0x01, 0, 0, 0},
         {0x0A, 0, 0, 0, 0x28, 0x00, 0x02, 0x00, 0x01, 0x80, 0x07, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareServer bare;
        TestProtocolServer server;
        Protocol* serving = c.bare ? static_cast<Protocol*>(&bare) : &server;
        serving->SetBroker(&broker);
        serving->Initialize();
        here.ClearSent();
        Process(broker, &here, c.request);
        ASSERT_EQ(here.Sent().size(), 1u);
        EXPECT_EQ(here.Sent()[0], c.response);
        serving->Terminate();
    }
    // Protocol 1 gets no answer at all.
    here.ClearSent();
    Process(broker, &here, {0x09, 0, 0, 0, 0x81, 0x07, 0, 0, 0, 0x01, 0, 0, 0});
    EXPECT_TRUE(here.Sent().empty());
    const auto lines = OstrelTest::Capture().Take();
    EXPECT_TRUE(LogHas(lines, "Received a message sent to an unknown protocol (ID 40, Type server)"));
}

TEST(ProtocolRequestBroker, RemoteCallsOverThePipe) {
    Pipe pipe;
    ProtocolCallContext* add = NewContext();
    int32_t sum = 0;
    ASSERT_TRUE(pipe.client.CallAdd(add, 2, 3, &sum));
    EXPECT_EQ(add->GetState(), CallContext::CallInProgress);
    ASSERT_EQ(pipe.endA.Sent().size(), 1u);
    EXPECT_EQ(pipe.endA.Sent()[0], Cat({{0x11, 0, 0, 0, 0x9D}, Le32(add->GetId()), Le32(2), Le32(2), Le32(3)}));
    EXPECT_EQ(add->GetDependentEndPoint(), &pipe.endA);
    Pump();
    EXPECT_EQ(add->GetState(), CallContext::CallSuccess);
    EXPECT_EQ(add->GetResult().GetReturnCode(), Result::kSuccess);
    EXPECT_EQ(sum, 5);
    // The server method ran as the endpoint's principal and connection.
    EXPECT_EQ(pipe.server.m_seenPrincipal, 1234u);
    EXPECT_EQ(pipe.server.m_seenConnection, 77u);

    ProtocolCallContext* echo = NewContext();
    String text;
    ASSERT_TRUE(pipe.client.CallEcho(echo, String("h\xC3\xA9llo"), &text));
    ProtocolCallContext* fail = NewContext();
    ASSERT_TRUE(pipe.client.CallFail(fail, 0x8001000A));
    ProtocolCallContext* unknown = NewContext();
    ASSERT_TRUE(pipe.client.CallUnknown(unknown, 9));
    Pump();
    EXPECT_EQ(echo->GetState(), CallContext::CallSuccess);
    EXPECT_STREQ(text.CStr(), "h\xC3\xA9llo");
    EXPECT_EQ(fail->GetState(), CallContext::CallFailure);
    EXPECT_EQ(fail->GetResult().GetReturnCode(), 0x8001000Au);
    EXPECT_EQ(unknown->GetState(), CallContext::CallFailure);
    EXPECT_EQ(unknown->GetResult().GetReturnCode(), 0x80010002u);

    // Counters named after the protocol id; traffic counted per protocol.
    EXPECT_STREQ(pipe.server.GetCallsCounter()->GetName().CStr(), "Protocol 29/Calls");
    EXPECT_EQ(pipe.server.GetCallsCounter()->GetTotal(Time::Now()), 4);
    EXPECT_EQ(pipe.serverBroker.GetTrafficCounters().GetCounters(29)->Incoming().GetCount(), 4u);
    EXPECT_EQ(pipe.serverBroker.GetTrafficCounters().GetCounters(29)->Outgoing().GetCount(), 4u);
    for (ProtocolCallContext* c : {add, echo, fail, unknown})
        c->ReleaseRef();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, ForeignResponsesAreDropped) {
    Pipe pipe;
    FakeEndPoint stranger;
    ProtocolCallContext* context = NewContext();
    int32_t sum = -1;
    ASSERT_TRUE(pipe.client.CallAdd(context, 2, 3, &sum));
    const uint32_t id = context->GetId();
    struct Case {
        const char* name;
        EndPoint* from;
        Bytes bytes;
    } cases[] = {
        {"other endpoint", &stranger, Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(id), Le32(0x8002), Le32(99)})},
        {"other protocol", &pipe.endA, Cat({{0x0E, 0, 0, 0, 0x1E, 0x01}, Le32(id), Le32(0x8002), Le32(99)})},
        {"other method", &pipe.endA, Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(id), Le32(0x8001), Le32(99)})},
        {"failure from elsewhere", &stranger, Cat({{0x0A, 0, 0, 0, 0x1D, 0x00}, Le32(0x80010004), Le32(id)})},
        {"no method word", &pipe.endA, Cat({{0x06, 0, 0, 0, 0x1D, 0x01}, Le32(id)})},
        {"unknown call", &pipe.endA, Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(id + 100), Le32(0x8002), Le32(99)})},
    };
    TestProtocolClient otherClient;
    otherClient.SetId(30);
    otherClient.SetBroker(&pipe.clientBroker);
    otherClient.Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process(pipe.clientBroker, c.from, c.bytes);
        EXPECT_EQ(context->GetState(), CallContext::CallInProgress);
        EXPECT_EQ(sum, -1);
    }
    EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "Dropped a response of protocol"));
    // The genuine response still completes the call.
    Pump();
    EXPECT_EQ(context->GetState(), CallContext::CallSuccess);
    EXPECT_EQ(sum, 5);
    otherClient.Terminate();
    context->ReleaseRef();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, MethodTheExtractorDoesNotKnowFailsTheCall) {
    Pipe pipe;
    ProtocolCallContext* context = NewContext();
    ASSERT_TRUE(pipe.client.CallUnknown(context, 9));
    Process(pipe.clientBroker, &pipe.endA, Cat({{0x0A, 0, 0, 0, 0x1D, 0x01}, Le32(context->GetId()), Le32(0x8009)}));
    EXPECT_EQ(context->GetState(), CallContext::CallFailure);
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010002u);
    // A success whose outputs are cut short is no success either.
    ProtocolCallContext* cut = NewContext();
    int32_t sum = -1;
    ASSERT_TRUE(pipe.client.CallAdd(cut, 1, 1, &sum));
    Process(pipe.clientBroker, &pipe.endA, Cat({{0x0C, 0, 0, 0, 0x1D, 0x01}, Le32(cut->GetId()), Le32(0x8002), {1, 0}}));
    EXPECT_EQ(cut->GetState(), CallContext::CallFailure);
    EXPECT_EQ(sum, -1);
    // A failure response that carries a success code still fails the call.
    ProtocolCallContext* odd = NewContext();
    ASSERT_TRUE(pipe.client.CallFail(odd, 1));
    Process(pipe.clientBroker, &pipe.endA, Cat({{0x0A, 0, 0, 0, 0x1D, 0x00}, Le32(Result::kSuccess), Le32(odd->GetId())}));
    EXPECT_EQ(odd->GetState(), CallContext::CallFailure);
    EXPECT_FALSE(odd->GetResult().IsSuccess());
    for (ProtocolCallContext* c : {context, cut, odd})
        c->ReleaseRef();
    Pump();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, LostPeerFailsItsCallsOnly) {
    Pipe pipe;
    FakeEndPoint otherA(5, 6);
    FakeEndPoint otherB;
    FakeEndPoint::Join(otherA, otherB);
    TestProtocolClient second;
    second.SetId(31);
    second.SetEndPoint(&otherA);
    second.SetBroker(&pipe.clientBroker);
    second.Initialize();
    ProtocolCallContext* one = NewContext();
    ProtocolCallContext* two = NewContext();
    ProtocolCallContext* elsewhere = NewContext();
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    ASSERT_TRUE(pipe.client.CallAdd(one, 1, 2, &a));
    ASSERT_TRUE(pipe.client.CallAdd(two, 3, 4, &b));
    ASSERT_TRUE(second.CallAdd(elsewhere, 5, 6, &c));
    pipe.endA.DropPeer();
    EXPECT_EQ(one->GetState(), CallContext::CallFailure);
    EXPECT_EQ(one->GetResult().GetReturnCode(), 0x80010004u);
    EXPECT_EQ(two->GetResult().GetReturnCode(), 0x80010004u);
    EXPECT_EQ(elsewhere->GetState(), CallContext::CallInProgress);
    // The late answers find no call in progress and change nothing.
    Pump();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(one->GetState(), CallContext::CallFailure);
    elsewhere->Cancel();
    second.Terminate();
    for (ProtocolCallContext* context : {one, two, elsewhere})
        context->ReleaseRef();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, PeerEventsReachEveryProtocolOnce) {
    Pipe pipe;
    TestProtocolServer other;
    other.SetId(44);
    other.SetBroker(&pipe.serverBroker);
    other.Initialize();
    pipe.endB.SignalFaultToHandler(0x55);
    EXPECT_EQ(pipe.server.m_faults, 1);
    EXPECT_EQ(other.m_faults, 1);
    EXPECT_EQ(other.m_lastFault, 0x55u);
    pipe.endB.DropPeer();
    EXPECT_EQ(pipe.server.m_disconnects, 1);
    EXPECT_EQ(other.m_disconnects, 1);
    // An endpoint without principal or connection reaches no protocol.
    FakeEndPoint anonymous;
    pipe.serverBroker.FaultDetection(&anonymous, 1);
    EXPECT_EQ(other.m_faults, 1);
    other.Terminate();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, LocalCallCompletesAtOnce) {
    BrokerGameCore core;
    ProtocolRequestBroker broker;
    TestProtocolClient client;
    TestProtocolServer server;
    client.SetBroker(&broker);
    server.SetBroker(&broker);
    client.Initialize();
    client.SetLocal(42, 43);
    ProtocolCallContext* context = NewContext();
    int32_t sum = 0;
    // Not registered yet: the call fails at once.
    EXPECT_FALSE(client.CallAdd(context, 4, 5, &sum));
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010002u);
    server.Initialize();
    EXPECT_TRUE(client.CallAdd(context, 4, 5, &sum));
    EXPECT_EQ(context->GetState(), CallContext::CallSuccess);
    EXPECT_EQ(sum, 9);
    EXPECT_EQ(server.m_seenPrincipal, 42u);
    EXPECT_EQ(server.m_seenConnection, 43u);
    EXPECT_FALSE(client.CallFail(context, 0x8001000C));
    EXPECT_EQ(context->GetState(), CallContext::CallFailure);
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x8001000Cu);
    // Without a broker or an endpoint nothing is sent.
    TestProtocolClient lost;
    EXPECT_FALSE(lost.CallAdd(context, 1, 1, &sum));
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010001u);
    lost.SetBroker(&broker);
    EXPECT_FALSE(lost.CallAdd(context, 1, 1, &sum));
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010001u);
    context->ReleaseRef();
    client.Terminate();
    server.Terminate();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, ChildClonesServerProtocolsFromItsParent) {
    BrokerGameCore core;
    ProtocolRequestBroker parent;
    ProtocolRequestBroker child(&parent);
    TestProtocolServer server;
    server.SetBroker(&parent);
    server.Initialize();
    FakeEndPoint here;
    FakeEndPoint there;
    FakeEndPoint::Join(here, there);
    const Bytes add = Cat({{0x11, 0, 0, 0, 0x9D}, Le32(3), Le32(2), Le32(20), Le32(22)});
    Process(child, &here, add);
    Process(child, &here, add);
    ASSERT_EQ(here.Sent().size(), 2u);
    EXPECT_EQ(here.Sent()[1], Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(3), Le32(0x8002), Le32(42)}));
    EXPECT_EQ(server.m_calls, 0) << "the clone serves";
    auto* clone = dynamic_cast<TestProtocolServer*>(child.FindServerProtocol(29));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &server);
    EXPECT_EQ(clone->m_calls, 2);
    EXPECT_EQ(clone->GetId(), 29);
    EXPECT_EQ(clone->GetBroker(), &child);

    // A protocol that cannot be cloned is traced and not served.
    TestProtocolServer fixed;
    fixed.SetId(50);
    fixed.m_cloneable = false;
    fixed.SetBroker(&parent);
    fixed.Initialize();
    EXPECT_EQ(child.FindServerProtocol(50), nullptr);
    ProtocolRequestBroker other(&parent);
    EXPECT_TRUE(other.CloneServerProtocols());
    EXPECT_NE(other.FindProtocol(29 | 0x80), nullptr);
    EXPECT_EQ(other.GetProtocolCount(), 1u);
    fixed.Terminate();
    server.Terminate();
    OstrelTest::Capture().Take();
}

TEST(ProtocolRequestBroker, RegistrationFollowsTheLifeCycle) {
    BrokerGameCore core;
    ProtocolRequestBroker broker;
    TestProtocolClient client;
    TestProtocolClient sameId;
    TestProtocolServer server;
    for (Protocol* p : std::initializer_list<Protocol*>{&client, &sameId, &server})
        p->SetBroker(&broker);
    client.Initialize();
    EXPECT_EQ(broker.FindProtocol(29, Protocol::kClient), &client);
    EXPECT_FALSE(broker.Register(&sameId));
    EXPECT_TRUE(broker.Register(&server)) << "a server protocol has its own key";
    // The refused protocol's leaving does not take the registered one's place away.
    broker.Unregister(&sameId);
    EXPECT_EQ(broker.FindProtocol(29), &client);
    client.Terminate();
    EXPECT_EQ(broker.FindProtocol(29), nullptr);
    EXPECT_EQ(broker.FindServerProtocol(29), &server);
    broker.Unregister(&server);
    EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "Unregistration of UNKNOWN protocol"));

    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    TestProtocolClient twenty;
    twenty.SetId(20);
    twenty.TraceDetails(TraceLog::TRACE_ALWAYS);
    EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "\tid = 20, type = client, flags = 0x1"));
    EXPECT_TRUE(server.IsAKindOf("ServerProtocol"));
    EXPECT_TRUE(server.IsAKindOf("Protocol"));
    EXPECT_TRUE(server.IsAKindOf("SystemComponent"));
    EXPECT_FALSE(server.IsAKindOf("ClientProtocol"));
    EXPECT_FALSE(server.IsAKindOf(nullptr));
}

// Runs each request for the time the test asks, by moving the scripted clock.
class SlowServer : public TestProtocolServer {
public:
    explicit SlowServer(uint32_t flags) : TestProtocolServer(flags) {}
    void Dispatch(ByteStream& request, Message& results, bool& send, EndPoint* endpoint) override {
        m_time->Advance(m_runFor);
        TestProtocolServer::Dispatch(request, results, send, endpoint);
    }
    OstrelTest::ScriptedTime* m_time = nullptr;
    int64_t m_runFor = 0;
};

TEST(ServerProtocol, SlowRequestsAndSilentServers) {
    BrokerGameCore core;
    OstrelTest::ScriptedTime time(5000000);
    OstrelTest::ScopedTimeProvider use(&time);
    ProtocolRequestBroker broker;
    FakeEndPoint here;
    FakeEndPoint there;
    FakeEndPoint::Join(here, there);
    SlowServer server(Protocol::kRegisterWithBroker | Protocol::kNoResponse);
    server.SetId(14);
    server.m_time = &time;
    server.SetBroker(&broker);
    server.Initialize();
    const int32_t total = ServerProtocol::GetSlowRequestsTotal().GetTotal(Time::Now());
    const int32_t execution = ServerProtocol::GetSlowRequestsExecution().GetTotal(Time::Now());
    const int32_t blocking = ServerProtocol::GetBlockingRequests().GetTotal(Time::Now());
    server.m_runFor = 600;
    const Bytes add = Cat({{0x11, 0, 0, 0, 0x8E}, Le32(3), Le32(2), Le32(1), Le32(1)});
    Process(broker, &here, add);
    EXPECT_TRUE(here.Sent().empty()) << "flag 0x8: no response";
    EXPECT_EQ(server.m_calls, 1);
    server.m_runFor = 10;
    Process(broker, &here, add);
    EXPECT_EQ(ServerProtocol::GetSlowRequestsTotal().GetTotal(Time::Now()), total + 1);
    EXPECT_EQ(ServerProtocol::GetSlowRequestsExecution().GetTotal(Time::Now()), execution + 1);
    EXPECT_EQ(ServerProtocol::GetBlockingRequests().GetTotal(Time::Now()), blocking + 2);
    EXPECT_STREQ(server.GetCallsCounter()->GetName().CStr(), "Protocol 14/Calls");
    EXPECT_STREQ(server.GetRequestTrafficCounter()->GetName().CStr(), "Protocol 14/RequestTraffic");
    EXPECT_EQ(server.GetRequestTrafficCounter()->GetTotal(Time::Now()), 2 * 17);
    EXPECT_EQ(server.GetResponseTrafficCounter()->GetTotal(Time::Now()), 0);
    server.Terminate();
}

TEST(ProtocolRequestBroker, BrokenMessagesAreLoggedAndSurvived) {
    Pipe pipe;
    for (const Bytes& tiny : {Bytes{}, Bytes{1}, Bytes{1, 0, 0, 0}}) {
        Process(pipe.serverBroker, &pipe.endB, tiny);
        EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "ProtocolRequestBroker: Error processing message."));
    }
    Process(pipe.serverBroker, nullptr, {1});
    EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "<EndPoint is NULL>"));
    // Every cut of a request is answered or dropped, never read past its end.
    const Bytes add = Cat({{0x11, 0, 0, 0, 0x9D}, Le32(3), Le32(2), Le32(2), Le32(3)});
    for (size_t cut = 5; cut < add.size(); ++cut) {
        SCOPED_TRACE(cut);
        pipe.endB.ClearSent();
        Process(pipe.serverBroker, &pipe.endB, Bytes(add.begin(), add.begin() + cut));
        ASSERT_EQ(pipe.endB.Sent().size(), 1u);
        EXPECT_EQ(pipe.endB.Sent()[0][5], 0) << "a failure response";
        EXPECT_TRUE(LogHas(OstrelTest::Capture().Take(), "Error processing message"));
    }
    // Every cut of a response leaves the call in progress or failed, its output untouched.
    ProtocolCallContext* context = NewContext();
    int32_t sum = -1;
    ASSERT_TRUE(pipe.client.CallAdd(context, 2, 3, &sum));
    const Bytes response = Cat({{0x0E, 0, 0, 0, 0x1D, 0x01}, Le32(context->GetId()), Le32(0x8002), Le32(5)});
    for (size_t cut = 5; cut < response.size(); ++cut) {
        SCOPED_TRACE(cut);
        Process(pipe.clientBroker, &pipe.endA, Bytes(response.begin(), response.begin() + cut));
        EXPECT_NE(context->GetState(), CallContext::CallSuccess);
        EXPECT_EQ(sum, -1);
    }
    context->Cancel();
    context->ReleaseRef();
    Pump();
    OstrelTest::Capture().Take();
}

} // namespace ProtocolBrokerTests
