#pragma once
// The back-end clients' stream manager, as far as the protocol layer meets it: every message
// its stream delivers becomes a message job for its request broker, and lost peers and
// faults go to the broker's handlers of the same events.

#include "ostrel/transport/endpoint.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class ProtocolRequestBroker;

class ClientStreamManager : public EndPointEventHandler {
public:
    static constexpr uint32_t kDefaultStreamType = 3;

    explicit ClientStreamManager(ProtocolRequestBroker* broker, uint32_t streamType = kDefaultStreamType)
        : m_broker(broker), m_streamType(streamType) {}
    ~ClientStreamManager() override = default;

    void Receive(EndPoint* endpoint, Buffer* buffer) override;
    void FaultDetection(EndPoint* endpoint, uint32_t reason) override;
    void PeerDisconnected(EndPoint* endpoint) override;

    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    uint32_t GetStreamType() const { return m_streamType; }

private:
    ProtocolRequestBroker* m_broker;
    uint32_t m_streamType;
};

} // namespace Ostrel
