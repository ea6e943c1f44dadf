// The network emulator on a scripted clock: line spacing, latency, jitter bounds, loss,
// the order of equal due times and the queue trace.
#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/time.h"
#include "ostrel/support.h"
#include "ostrel/transport/emulationdevice.h"
#include "ostrel/transport/emulationpipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;

namespace {

Buffer* Datagram(uint32_t size, uint8_t mark) {
    auto* buffer = new Buffer(size);
    buffer->SetContentSize(size);
    if (size > 0)
        buffer->GetData()[0] = mark;
    return buffer;
}

class EmulationTest : public ::testing::Test {
protected:
    EmulationTest() : m_provider(&m_time) { m_start = Time::Now().GetValue(); }
    uint64_t Now() { return Time::Now().GetValue(); }

    void Push(EmulationPipeline& pipeline, uint32_t size, uint8_t mark) {
        Buffer* buffer = Datagram(size, mark);
        pipeline.Push(buffer, InetAddress("10.0.0.1", 3074));
        buffer->ReleaseRef();
    }
    // Marks of the datagrams due now, in order.
    std::vector<uint8_t> PullAll(EmulationPipeline& pipeline) {
        std::vector<uint8_t> marks;
        Buffer* buffer = nullptr;
        InetAddress from;
        while (pipeline.Pull(&buffer, &from)) {
            marks.push_back(buffer->GetData()[0]);
            pipeline.Drop();
        }
        return marks;
    }

    OstrelTest::ScriptedTime m_time;
    OstrelTest::ScopedTimeProvider m_provider;
    uint64_t m_start;
    OutputEmulationDevice m_device;
};

} // namespace

TEST_F(EmulationTest, BandwidthSpacesBackToBackDatagrams) {
    m_device.SetBandwidth(80000);
    EmulationPipeline pipeline(m_device);
    Push(pipeline, 1000, 1);
    Push(pipeline, 1000, 2);
    const auto& modem = pipeline.GetModem().GetPackets();
    ASSERT_EQ(modem.size(), 2u);
    EXPECT_EQ(modem.front().due, m_start);
    EXPECT_EQ(modem.back().due, m_start + 100);
    EXPECT_EQ(PullAll(pipeline), std::vector<uint8_t>{1});
    m_time.Advance(99);
    EXPECT_TRUE(PullAll(pipeline).empty());
    m_time.Advance(1);
    EXPECT_EQ(PullAll(pipeline), std::vector<uint8_t>{2});
    // The line was free again: a later datagram starts at its own push time.
    m_time.Advance(500);
    Push(pipeline, 10, 3);
    EXPECT_EQ(pipeline.GetModem().GetPackets().front().due, Now());
}

TEST_F(EmulationTest, LatencyAndJitterBoundTheDueTime) {
    struct Case {
        const char* name;
        int32_t latency;
        int32_t jitter;
    };
    const Case cases[] = {{"fixed latency", 50, 0}, {"latency and jitter", 50, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.SetLatency(c.latency);
        m_device.SetJitter(c.jitter);
        EmulationPipeline pipeline(m_device);
        const uint64_t pushed = Now();
        for (uint8_t i = 0; i < 50; ++i)
            Push(pipeline, 100, i);
        EXPECT_TRUE(PullAll(pipeline).empty());  // moves them to the internet stage
        uint64_t lowest = UINT64_MAX, highest = 0;
        for (const NetworkPacket& packet : pipeline.GetInternet().GetPackets()) {
            lowest = std::min(lowest, packet.due);
            highest = std::max(highest, packet.due);
        }
        EXPECT_GE(lowest, pushed + c.latency);
        EXPECT_LT(highest, pushed + c.latency + (c.jitter > 0 ? c.jitter : 1));
        if (c.jitter == 0) {
            EXPECT_EQ(lowest, highest);
        }
        m_time.Advance(c.latency + c.jitter);
        EXPECT_EQ(PullAll(pipeline).size(), 50u);
    }
}

TEST_F(EmulationTest, LossZeroKeepsAllAndOneDropsAll) {
    for (float loss : {0.0f, 1.0f}) {
        SCOPED_TRACE(loss);
        m_device.SetLoss(loss);
        EmulationPipeline pipeline(m_device);
        for (uint8_t i = 0; i < 100; ++i)
            Push(pipeline, 10, i);
        EXPECT_EQ(PullAll(pipeline).size(), loss == 0.0f ? 100u : 0u);
        EXPECT_EQ(pipeline.GetQueuedCount(), 0u);
    }
}

TEST_F(EmulationTest, EqualDueTimesKeepTheirPushOrder) {
    TimedQueue queue;
    Buffer* buffer = Datagram(1, 0);
    for (uint8_t i = 0; i < 5; ++i) {
        buffer->GetData()[0] = i;
        NetworkPacket packet(buffer, InetAddress(), 0);
        queue.Push(packet, i == 2 ? 10 : 20);
    }
    buffer->ReleaseRef();
    std::vector<uint64_t> dues;
    for (const NetworkPacket& packet : queue.GetPackets())
        dues.push_back(packet.due);
    EXPECT_EQ(dues, (std::vector<uint64_t>{10, 20, 20, 20, 20}));
    EXPECT_FALSE(queue.HasReady(9));
    EXPECT_TRUE(queue.HasReady(10));
    NetworkPacket first;
    ASSERT_TRUE(queue.Front(first));
    EXPECT_EQ(first.due, 10u);
    queue.RemoveFirst();
    EXPECT_EQ(queue.GetCount(), 4u);
}

TEST_F(EmulationTest, TraceListsBothStages) {
    m_device.SetLatency(50);
    EmulationPipeline pipeline(m_device);
    Push(pipeline, 10, 1);
    PullAll(pipeline);
    Push(pipeline, 10, 2);
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | TraceLog::D_TRACE_TRANSPORT);
    OstrelTest::Capture().Take();
    pipeline.Trace(TraceLog::D_TRACE_TRANSPORT);
    pipeline.Trace(TraceLog::D_TRACE_TRANSPORT_PROTO);  // not enabled: nothing
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    const auto lines = OstrelTest::Capture().Take();
    const uint64_t now = Now();
    const std::vector<std::string> expected = {"CurrentTime = " + std::to_string(now), "Modem Queue",
                                               "Node at " + std::to_string(now), "Internet Queue",
                                               "Node at " + std::to_string(now + 50)};
    EXPECT_EQ(lines, expected);
}
