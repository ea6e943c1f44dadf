#pragma once
// The stream of type 5 ("NAT") on VPort 0x51: carries the NAT traversal engine's PROBE and
// PROBE_REPLY messages as USER packets and drives the engine's periodic update.

#include "ostrel/transport/highlevelstream.h"

#include <cstdint>

namespace Ostrel {

class NATTraversalEngine;
class RootTransport;

class NATTraversalStream : public HighLevelStream {
public:
    static constexpr uint8_t kPort = 1;

    NATTraversalStream(NATTraversalEngine* engine, RootTransport* transport);
    ~NATTraversalStream() override;

    void Service() override;
    // To the peer's NAT stream (stream=5;sid=1 on a copy of the URL), from the default local port.
    bool Send(StationURL& url, Buffer* payload);

    uint32_t GetMessageCount() const { return m_messages; }

protected:
    void OnMessage(StationURL& sender, Buffer* payload, uint16_t localUdpPort) override;

private:
    NATTraversalEngine* m_engine;
    uint32_t m_messages = 0;
};

} // namespace Ostrel
