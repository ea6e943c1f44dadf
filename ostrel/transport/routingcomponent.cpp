#include "ostrel/transport/routingcomponent.h"

#include "ostrel/core/buffer.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/roottransport.h"

namespace Ostrel {

namespace {

const InetAddress& RelayBaseAddress() {
    // Made once, kept for the process.
    static const InetAddress* address = new InetAddress("255.0.0.0", 0);
    return *address;
}

} // namespace

RoutingComponent::RoutingComponent() = default;

RoutingComponent::~RoutingComponent() {
    RootTransport* transport = m_stream.GetTransport();
    if (m_registered && transport != nullptr)
        transport->GetVPortTable().UnregisterStream(Stream::kRouting, RoutingStream::kPort);
    m_registered = false;
    m_stream.ClearRoutes();
}

void RoutingComponent::SetEnabled(bool on) {
    m_enabled = on;
    RootTransport* transport = m_stream.GetTransport();
    if (transport == nullptr)
        return;
    if (on) {
        if (!m_registered)
            m_registered = transport->GetVPortTable().RegisterStream(&m_stream, RoutingStream::kPort, nullptr);
    } else if (m_registered && transport->GetVPortTable().UnregisterStream(Stream::kRouting, RoutingStream::kPort)) {
        m_registered = false;
    }
}

void RoutingComponent::AttachTransport(RootTransport* transport) {
    RootTransport* previous = m_stream.GetTransport();
    if (m_registered && previous != nullptr) {
        previous->GetVPortTable().UnregisterStream(Stream::kRouting, RoutingStream::kPort);
        m_registered = false;
    }
    m_stream.SetTransport(transport);
    if (m_enabled && transport != nullptr)
        m_registered = transport->GetVPortTable().RegisterStream(&m_stream, RoutingStream::kPort, nullptr);
}

uint32_t RoutingComponent::GetMaxDatagramSize() const {
    RootTransport* transport = m_stream.GetTransport();
    return transport != nullptr ? transport->GetMTU() : RootTransport::kDefaultMTU;
}

bool RoutingComponent::IsRouted(const InetAddress& address) {
    if (!m_enabled)
        return false;
    InetAddress relay;
    if (!m_stream.LookupRelay(address, &relay))
        return false;
    return !(relay.GetAddressRaw() == address.GetAddressRaw() && relay.GetPort() == address.GetPort());
}

bool RoutingComponent::SendRouted(Buffer* datagram, const InetAddress& address, uint16_t localPort) {
    RootTransport* transport = m_stream.GetTransport();
    InetAddress relay;
    if (datagram == nullptr)
        return false;
    if (transport == nullptr || !m_stream.LookupRelay(address, &relay)) {
        datagram->ReleaseRef();
        return false;
    }
    Buffer* payload = RoutingStream::BuildPayload(address, *datagram);
    transport->AddCounter(TransportCounters::kRoutedBitsXmit,
                          static_cast<int32_t>(datagram->GetContentSize() * 8 + RootTransport::kHeaderBits));
    transport->AddCounter(TransportCounters::kRoutedPacketsXmit, 1);
    datagram->ReleaseRef();
    if (payload == nullptr)
        return false;
    auto* packet = new ("RoutingComponent", __LINE__) PacketOut(nullptr, Packet::ROUTE, 0, payload);
    payload->ReleaseRef();
    if (packet == nullptr)
        return false;
    packet->SetPeerAddress(relay);
    const bool sent = transport->Send(localPort, Stream::kRouting, RoutingStream::kPort, RoutingStream::kPort, packet, true);
    packet->ReleaseRef();
    return sent;
}

void RoutingComponent::MakeRelayAddress(const InetAddress& peer, uint16_t port, InetAddress* out) {
    m_portMap[port] = peer;
    *out = RelayBaseAddress();
    out->SetPort(port);
}

} // namespace Ostrel
