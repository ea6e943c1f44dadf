#include "ostrel/transport/routingstream.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/roottransport.h"

namespace Ostrel {

RoutingStream::RoutingStream() : Stream(kRouting) {}

RoutingStream::~RoutingStream() = default;

void RoutingStream::AddRoute(const InetAddress& destination, const InetAddress& relay) {
    m_routes[destination] = Route{relay, Time::Now().GetValue()};
}

bool RoutingStream::RemoveRoute(const InetAddress& destination) { return m_routes.erase(destination) != 0; }

bool RoutingStream::LookupRelay(const InetAddress& destination, InetAddress* relay) {
    auto found = m_routes.find(destination);
    if (found == m_routes.end())
        return false;
    found->second.lastUse = Time::Now().GetValue();
    if (relay != nullptr)
        *relay = found->second.relay;
    return true;
}

void RoutingStream::ClearRoutes() { m_routes.clear(); }

Buffer* RoutingStream::BuildPayload(const InetAddress& address, const Buffer& datagram) {
    const uint32_t size = const_cast<Buffer&>(datagram).GetContentSize();
    auto* payload = new ("RoutingStream", __LINE__) Buffer(kAddressBytes + size);
    if (payload == nullptr)
        return nullptr;
    const uint32_t ip = address.GetAddress();
    const uint16_t port = address.GetPort();
    const uint8_t head[kAddressBytes] = {static_cast<uint8_t>(ip),       static_cast<uint8_t>(ip >> 8),
                                         static_cast<uint8_t>(ip >> 16), static_cast<uint8_t>(ip >> 24),
                                         static_cast<uint8_t>(port),     static_cast<uint8_t>(port >> 8)};
    payload->Write(head, kAddressBytes);
    if (size != 0)
        payload->Write(datagram.GetData(), size);
    return payload;
}

bool RoutingStream::ParsePayload(const Buffer& payload, InetAddress* address, Buffer** datagram) {
    const uint32_t size = const_cast<Buffer&>(payload).GetContentSize();
    if (size < kAddressBytes)
        return false;
    const uint8_t* data = payload.GetData();
    address->SetAddress(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
    address->SetPort(static_cast<uint16_t>(data[4] | data[5] << 8));
    auto* inner = new ("RoutingStream", __LINE__) Buffer(size - kAddressBytes);
    if (inner == nullptr)
        return false;
    inner->Write(data + kAddressBytes, size - kAddressBytes);
    *datagram = inner;
    return true;
}

bool RoutingStream::DeliverPacket(uint16_t localUdpPort, uint8_t sourcePort, Packet* packet) {
    if (m_transport == nullptr || packet->GetType() != Packet::ROUTE || packet->GetPayload() == nullptr)
        return false;
    InetAddress address;
    Buffer* datagram = nullptr;
    if (!ParsePayload(*packet->GetPayload(), &address, &datagram))
        return false;
    bool taken = false;
    if (sourcePort == kForwardPort) {
        if (datagram->GetContentSize() != 0)
            taken = m_transport->ReceivePacket(localUdpPort, datagram, address);
    } else if (sourcePort == kPort) {
        Buffer* forwarded = BuildPayload(packet->GetPeerAddress(), *datagram);
        auto* out = forwarded ? new ("RoutingStream", __LINE__) PacketOut(nullptr, Packet::ROUTE, 0, forwarded) : nullptr;
        if (out != nullptr) {
            out->SetPeerAddress(address);
            m_transport->AddCounter(TransportCounters::kForwardedPacketsXmit, 1);
            m_transport->AddCounter(TransportCounters::kForwardedBitsXmit,
                                    static_cast<int32_t>(datagram->GetContentSize() * 8 + RootTransport::kHeaderBits));
            taken = m_transport->Send(localUdpPort, kRouting, kForwardPort, kPort, out, false);
            out->ReleaseRef();
        }
        if (forwarded)
            forwarded->ReleaseRef();
    }
    datagram->ReleaseRef();
    if (!taken)
        return false;
    packet->ReleaseRef();
    return true;
}

} // namespace Ostrel
