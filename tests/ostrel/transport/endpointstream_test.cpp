// An endpoint held by its stream: id registrations follow the setters, holders acquire and
// release through the stream, and destruction unregisters both ids.
#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/watermark.h"
#include "ostrel/fakeendpoint.h"
#include "ostrel/support.h"
#include "ostrel/transport/jobprocessprotocolmessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;

namespace {

class RecordingEndPointStream : public EndPointStream {
public:
    void AcquireEndPoint(EndPoint* endpoint) override {
        calls.push_back("acquire");
        endpoint->Open();
    }
    void ReleaseEndPoint(EndPoint* endpoint) override {
        calls.push_back("release");
        endpoint->Close();
    }
    void RegisterConnectionID(uint32_t cid, EndPoint*) override { calls.push_back("+cid " + std::to_string(cid)); }
    void UnregisterConnectionID(uint32_t cid) override { calls.push_back("-cid " + std::to_string(cid)); }
    void RegisterPrincipalID(uint32_t pid, EndPoint*) override { calls.push_back("+pid " + std::to_string(pid)); }
    void UnregisterPrincipalID(uint32_t pid) override { calls.push_back("-pid " + std::to_string(pid)); }
    std::vector<std::string> calls;
};

// An endpoint whose ids stay for its destructor to clear.
class StreamedEndPoint : public OstrelTest::FakeEndPoint {
public:
    ~StreamedEndPoint() override { ClearIdsThroughStream(); }
    void ClearIdsThroughStream() {
        SetConnectionID(0);
        SetPrincipalID(0);
    }
};

} // namespace

TEST(EndPointStream, IdsFollowTheSettersAndHoldersGoThroughTheStream) {
    RecordingEndPointStream stream;
    {
        StreamedEndPoint endpoint;
        endpoint.SetStream(&stream);
        endpoint.SetConnectionID(9);
        endpoint.SetConnectionID(9);  // the same id: unregistered and registered again
        endpoint.SetPrincipalID(4);
        endpoint.Acquire();
        EXPECT_EQ(endpoint.GetUseCount(), 1);
        endpoint.Release();
        EXPECT_EQ(endpoint.GetUseCount(), 0);
        EXPECT_TRUE(endpoint.IsNotConnected());
        EXPECT_TRUE(endpoint.IsPeerDisconnected());
    }
    const std::vector<std::string> expected = {"+cid 9", "-cid 9", "+cid 9", "+pid 4", "acquire", "release",
                                               "-cid 9", "-pid 4"};
    EXPECT_EQ(stream.calls, expected);
}

TEST(EndPointStream, IdsWithoutAStreamAreLoggedAndStillStored) {
    OstrelTest::FakeEndPoint endpoint;
    OstrelTest::Capture().Take();
    endpoint.SetConnectionID(12);
    endpoint.SetPrincipalID(13);
    EXPECT_EQ(endpoint.GetConnectionID(), 12u);
    EXPECT_EQ(endpoint.GetPrincipalID(), 13u);
    const std::vector<std::string> expected = {"(Error) EndPoint::SetConnectionID: m_pStream is NULL, connection ID=12",
                                               "(Error) EndPoint::SetPrincipalID: m_pStream is NULL, principal ID=13"};
    EXPECT_EQ(OstrelTest::Capture().Take(), expected);
}

TEST(EndPointStream, MessageJobHoldsItsEndPointAndCountsItself) {
    RecordingEndPointStream stream;
    OstrelTest::FakeEndPoint endpoint;
    endpoint.SetStream(&stream);
    WaterMark& inProgress = JobProcessProtocolMessage::GetInProgressWaterMark();
    const uint32_t before = inProgress.GetCurrent();
    auto* buffer = new Buffer(4);
    buffer->Write("msg!", 4);
    auto* job = new JobProcessProtocolMessage(nullptr, &endpoint, buffer);
    EXPECT_STREQ(job->GetName().CStr(), "ProcessProtocoMessage");
    EXPECT_EQ(inProgress.GetCurrent(), before + 1);
    EXPECT_EQ(endpoint.GetUseCount(), 1);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    job->ReleaseRef();
    EXPECT_EQ(inProgress.GetCurrent(), before);
    EXPECT_EQ(endpoint.GetUseCount(), 0);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->ReleaseRef();
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"acquire", "release"}));
}
