#include "ostrel/transport/jobprocessprotocolmessage.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/core.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/watermark.h"
#include "ostrel/transport/endpoint.h"
#include "ostrel/transport/systemclock.h"

namespace Ostrel {

namespace {

uint64_t MessageJobClockMicroseconds() { return GetMicroseconds(); }

} // namespace

JobProcessProtocolEvent::JobProcessProtocolEvent(const char* name, ProtocolRequestBroker* broker, EndPoint* endpoint)
    : Job(name), m_broker(broker), m_endpoint(endpoint), m_created(MessageJobClockMicroseconds()) {
    if (m_endpoint)
        m_endpoint->Acquire();
}

JobProcessProtocolEvent::~JobProcessProtocolEvent() {
    if (m_endpoint)
        m_endpoint->Release();
}

uint64_t JobProcessProtocolEvent::GetAge() const { return MessageJobClockMicroseconds() - m_created; }

uint64_t JobProcessProtocolEvent::GetTimeSinceMark() const {
    return m_mark == 0 ? 0 : MessageJobClockMicroseconds() - m_mark;
}

void JobProcessProtocolEvent::Mark() { m_mark = MessageJobClockMicroseconds(); }

WaterMark& JobProcessProtocolMessage::GetInProgressWaterMark() {
    // Lives for the whole process.
    static WaterMark* mark = new WaterMark("Nb of Protocol Msg in progress", true, 0, "");
    return *mark;
}

JobProcessProtocolMessage::JobProcessProtocolMessage(ProtocolRequestBroker* broker, EndPoint* endpoint, Buffer* buffer)
    : JobProcessProtocolEvent("ProcessProtocoMessage", broker, endpoint), m_buffer(buffer) {
    if (m_buffer)
        m_buffer->AcquireRef();
    GetInProgressWaterMark().Add(1);
}

JobProcessProtocolMessage::~JobProcessProtocolMessage() {
    if (m_buffer)
        m_buffer->ReleaseRef();
    GetInProgressWaterMark().Subtract(1);
}

void JobProcessProtocolMessage::Work() {
    if (m_broker && m_buffer)
        m_broker->ProcessMessage(&m_operation, m_endpoint, m_buffer);
}

void JobProcessProtocolMessage::OnExecuted() {
    if (m_operation.IsDeferred())
        Wait(m_operation.GetDeferDelay());
    else
        SetState(Complete);
}

bool JobProcessProtocolMessage::QueueMessage(ProtocolRequestBroker* broker, EndPoint* endpoint, Buffer* buffer) {
    Core* core = Core::GetCore();
    Scheduler* scheduler = core ? core->GetScheduler() : nullptr;
    if (scheduler == nullptr)
        return false;
    auto* job = new JobProcessProtocolMessage(broker, endpoint, buffer);
    if (job == nullptr)
        return false;
    scheduler->Queue(job);
    return true;
}

} // namespace Ostrel
