#pragma once
// Sends a transport's datagrams to a routed peer through its relay: asked before every
// datagram, it wraps one for a routed peer into a ROUTE packet to the relay. Routing is off
// until enabled; a relay equal to the destination itself is not used.

#include "ostrel/transport/inetaddress.h"
#include "ostrel/transport/routingstream.h"

#include <cstdint>
#include <map>
#include <utility>

namespace Ostrel {

class Buffer;
class RootTransport;

class RoutingComponent {
public:
    RoutingComponent();
    ~RoutingComponent();
    RoutingComponent(const RoutingComponent&) = delete;
    RoutingComponent& operator=(const RoutingComponent&) = delete;

    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }
    bool IsRegistered() const { return m_registered; }
    void AttachTransport(RootTransport* transport);
    uint32_t GetMaxDatagramSize() const;
    bool IsRouted(const InetAddress& address);
    // Consumes the caller's reference on the datagram.
    bool SendRouted(Buffer* datagram, const InetAddress& address, uint16_t localPort);
    void MakeRelayAddress(const InetAddress& peer, uint16_t port, InetAddress* out);

    RoutingStream& GetRoutingStream() { return m_stream; }
    const std::map<uint16_t, InetAddress>& GetPortMap() const { return m_portMap; }

private:
    std::map<uint16_t, InetAddress> m_portMap;
    std::map<InetAddress, InetAddress> m_addressPairs;
    RoutingStream m_stream;
    bool m_enabled = false;
    bool m_registered = false;
};

} // namespace Ostrel
