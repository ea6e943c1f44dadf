#pragma once
// A stream that carries USER packets: registered on a transport's VPort table at its
// wanted port, it hands each packet's payload to OnMessage with the peer's station URL
// and sends payloads to a station URL's stream type and port.

#include "ostrel/transport/stream.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class PacketOut;
class RootTransport;
class StationURL;
class VPortTable;

class HighLevelStream : public Stream {
public:
    // Registers on the table (none: not registered); wantedPort 0 picks a free port.
    HighLevelStream(int32_t streamType, uint8_t wantedPort, VPortTable* table);
    // Registers on the transport's table and sends through the transport.
    HighLevelStream(int32_t streamType, uint8_t wantedPort, RootTransport* transport);
    ~HighLevelStream() override;

    bool DeliverPacket(uint16_t localUdpPort, uint8_t sourcePort, Packet* packet) override;
    void Service() override {}
    // Builds the USER packet for the URL's stream type and port and hands it to SendPacket.
    bool Send(StationURL& url, Buffer* payload, uint16_t localUdpPort);

    // Leaves the VPort table (once). A derived stream that a transport thread may still
    // reach calls it first in its own destructor, before its part of the object is gone.
    void Unregister();
    bool IsRegistered() const { return m_registered; }
    uint8_t GetPort() const { return m_port; }
    RootTransport* GetTransport() const { return m_transport; }

protected:
    virtual void OnMessage(StationURL&, Buffer*, uint16_t) {}
    // The transport's packet send; false while there is no transport to take it.
    virtual bool SendPacket(PacketOut* packet, uint16_t localUdpPort);

private:
    VPortTable* m_table;
    RootTransport* m_transport = nullptr;
    uint8_t m_port = 0;
    bool m_registered = false;
};

} // namespace Ostrel
