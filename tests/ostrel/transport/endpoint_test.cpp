#include "ostrel/fakeendpoint.h"
#include "ostrel/support.h"
#include "ostrel/testprotocol.h"

#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/watermark.h"
#include "ostrel/services/clientstreammanager.h"
#include "ostrel/transport/jobprocessprotocolmessage.h"

#include <gtest/gtest.h>

#include <string>

namespace EndPointTests {

using namespace Ostrel;
using OstrelTest::FakeEndPoint;

struct EndPointCore {
    EndPointCore() {
        SetThreadedScheduling(false);
        SetThreadSafety(true);
        Core::AcquireCore();
    }
    ~EndPointCore() {
        Core::ReleaseCore();
        SetThreadedScheduling(true);
    }
};

bool Logged(const char* text) {
    for (const std::string& line : OstrelTest::Capture().Take())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(EndPoint, StatesHandlersAndTraces) {
    const char* names[] = {"NotConnected", "Connecting", "Connected", "Disconnecting", "Faulty", "Unknown state"};
    for (uint32_t state = 0; state < 6; ++state)
        EXPECT_STREQ(EndPoint::GetStateName(state), names[state]);
    EXPECT_STREQ(EndPoint::GetStateName(0xFFFFFFFF), "Unknown state");

    FakeEndPoint endpoint(5, 6);
    ProtocolRequestBroker first;
    ProtocolRequestBroker second;
    EXPECT_TRUE(endpoint.RegisterEventHandler(&first).IsSuccess());
    EXPECT_EQ(endpoint.RegisterEventHandler(&second).GetReturnCode(), 0x8001000Eu);
    EXPECT_EQ(endpoint.GetEventHandler(), &first);

    OstrelTest::Capture().Take();
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    endpoint.Trace(TraceLog::TRACE_ALWAYS | EndPoint::kTraceTransport);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty()) << "every flag must be on";
    endpoint.Trace(TraceLog::TRACE_ALWAYS);
    EXPECT_TRUE(Logged("NotConnected EndPoint to prudp:/address=127.0.0.1;port=3074 [NotConnected,Peer Disconnected], "
                       "RTT = 0, CID = 6, PID = 5"));

    FakeEndPoint nowhere(0, 0, "not a url");
    EXPECT_EQ(nowhere.Connect(0, 0, nullptr, 0, 0).GetReturnCode(), EndPoint::kInvalidURL);
    EXPECT_TRUE(endpoint.Connect(0, 0, nullptr, 0, 0).IsSuccess());
    endpoint.Open();
    EXPECT_EQ(endpoint.GetUseCount(), 1);
    endpoint.Close();
    EXPECT_EQ(endpoint.GetUseCount(), 0);
    OstrelTest::Capture().Take();
}

// Defers the first run of each request by the given delay.
class DeferringServer : public OstrelTest::TestProtocolServer {
public:
    void Dispatch(ByteStream& request, Message& results, bool& send, EndPoint* endpoint) override {
        if (m_calls++ == 0) {
            GetBroker()->GetCurrentOperation()->Defer(0);
            return;
        }
        --m_calls;
        TestProtocolServer::Dispatch(request, results, send, endpoint);
    }
};

TEST(JobProcessProtocolMessage, StreamManagerQueuesAndDeferredRequestsRunAgain) {
    EndPointCore core;
    ProtocolRequestBroker clientBroker;
    ProtocolRequestBroker serverBroker;
    ClientStreamManager manager(&clientBroker);
    FakeEndPoint endA;
    FakeEndPoint endB(9, 10);
    FakeEndPoint::Join(endA, endB);
    endA.RegisterEventHandler(&manager);
    endB.RegisterEventHandler(&serverBroker);
    OstrelTest::TestProtocolClient client;
    DeferringServer server;
    client.SetEndPoint(&endA);
    client.SetBroker(&clientBroker);
    server.SetBroker(&serverBroker);
    client.Initialize();
    server.Initialize();

    WaterMark& inProgress = JobProcessProtocolMessage::GetInProgressWaterMark();
    const uint32_t before = inProgress.GetCurrent();
    auto* context = new ProtocolCallContext();
    int32_t sum = 0;
    ASSERT_TRUE(client.CallAdd(context, 40, 2, &sum));
    EXPECT_EQ(inProgress.GetCurrent(), before + 1);
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    DispatchPending(scheduler);
    EXPECT_TRUE(endB.Sent().empty()) << "deferred: no answer yet";
    for (int i = 0; i < 5 && context->GetState() == CallContext::CallInProgress; ++i)
        DispatchPending(scheduler);
    EXPECT_EQ(context->GetState(), CallContext::CallSuccess);
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(endB.Sent().size(), 1u);
    EXPECT_EQ(inProgress.GetCurrent(), before);

    // The stream manager hands a lost peer to the broker, which fails its calls.
    ASSERT_TRUE(client.CallAdd(context, 1, 1, &sum));
    endA.DropPeer();
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x80010004u);
    DispatchPending(scheduler);
    context->ReleaseRef();
    client.Terminate();
    server.Terminate();
    OstrelTest::Capture().Take();
}

} // namespace EndPointTests
