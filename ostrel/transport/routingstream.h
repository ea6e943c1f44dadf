#pragma once
// The stream of type 8 ("Routing") on VPort 0x81: the route table (destination -> relay,
// with the time of last use) and the ROUTE payload, the destination's IPv4 address and
// port (little-endian, host order) followed by the datagram. A ROUTE packet from a peer's
// port 1 asks this station to relay: it forwards the datagram from its port 2 with the
// first sender's address; one from port 2 is delivered here as if it came from that sender.

#include "ostrel/transport/inetaddress.h"
#include "ostrel/transport/stream.h"

#include <cstdint>
#include <map>

namespace Ostrel {

class Buffer;
class RootTransport;

class RoutingStream : public Stream {
public:
    static constexpr uint8_t kPort = 1;
    static constexpr uint8_t kForwardPort = 2;
    static constexpr uint32_t kAddressBytes = 6;

    RoutingStream();
    ~RoutingStream() override;

    void SetTransport(RootTransport* transport) { m_transport = transport; }
    RootTransport* GetTransport() const { return m_transport; }

    bool DeliverPacket(uint16_t localUdpPort, uint8_t sourcePort, Packet* packet) override;
    void Service() override {}

    void AddRoute(const InetAddress& destination, const InetAddress& relay);
    bool RemoveRoute(const InetAddress& destination);
    // Refreshes the entry's last use.
    bool LookupRelay(const InetAddress& destination, InetAddress* relay);
    void ClearRoutes();
    uint32_t GetRouteCount() const { return static_cast<uint32_t>(m_routes.size()); }

    // The ROUTE payload for a datagram to (or from) the address; none on allocation failure.
    static Buffer* BuildPayload(const InetAddress& address, const Buffer& datagram);
    // False when the payload is shorter than the address part.
    static bool ParsePayload(const Buffer& payload, InetAddress* address, Buffer** datagram);

private:
    struct Route {
        InetAddress relay;
        uint64_t lastUse;
    };
    std::map<InetAddress, Route> m_routes;
    RootTransport* m_transport = nullptr;
};

} // namespace Ostrel
