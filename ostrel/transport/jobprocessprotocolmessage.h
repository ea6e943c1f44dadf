#pragma once
// The path of an incoming remote call: each message an endpoint delivers for the protocol
// layer becomes a job on the scheduler, which hands it to the request broker inside a
// CallProtocolMethodOperation. Messages are so processed on the scheduler's thread, in
// arrival order.

#include "ostrel/core/job.h"
#include "ostrel/transport/callprotocolmethodoperation.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class EndPoint;
class ProtocolRequestBroker;
class WaterMark;

class JobProcessProtocolEvent : public Job {
public:
    // Holds the endpoint (acquired here, released by the destructor).
    JobProcessProtocolEvent(const char* name, ProtocolRequestBroker* broker, EndPoint* endpoint);
    ~JobProcessProtocolEvent() override;

    uint64_t GetAge() const;
    uint64_t GetTimeSinceMark() const;
    void Mark();
    void Trace(uint32_t) const override {}

    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    EndPoint* GetEndPoint() const { return m_endpoint; }

protected:
    ProtocolRequestBroker* m_broker;
    EndPoint* m_endpoint;
    uint64_t m_created;
    uint64_t m_mark = 0;
};

class JobProcessProtocolMessage : public JobProcessProtocolEvent {
public:
    // Takes its own reference to the buffer.
    JobProcessProtocolMessage(ProtocolRequestBroker* broker, EndPoint* endpoint, Buffer* buffer);
    ~JobProcessProtocolMessage() override;

    void Work() override;
    // A deferred operation runs again after its delay.
    void OnExecuted() override;

    CallProtocolMethodOperation& GetOperation() { return m_operation; }
    Buffer* GetMessageBuffer() const { return m_buffer; }

    // "Nb of Protocol Msg in progress".
    static WaterMark& GetInProgressWaterMark();
    // Creates the job and queues it on the current core's scheduler with no delay; false
    // (and nothing kept) without a scheduler.
    static bool QueueMessage(ProtocolRequestBroker* broker, EndPoint* endpoint, Buffer* buffer);

private:
    CallProtocolMethodOperation m_operation;
    Buffer* m_buffer;
};

} // namespace Ostrel
