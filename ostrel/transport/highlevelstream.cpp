#include "ostrel/transport/highlevelstream.h"

#include "ostrel/core/stationurl.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/roottransport.h"
#include "ostrel/transport/vporttable.h"

namespace Ostrel {

HighLevelStream::HighLevelStream(int32_t streamType, uint8_t wantedPort, VPortTable* table)
    : Stream(streamType), m_table(table) {
    if (m_table != nullptr)
        m_registered = m_table->RegisterStream(this, wantedPort, &m_port);
}

HighLevelStream::HighLevelStream(int32_t streamType, uint8_t wantedPort, RootTransport* transport)
    : HighLevelStream(streamType, wantedPort, transport != nullptr ? &transport->GetVPortTable() : nullptr) {
    m_transport = transport;
}

bool HighLevelStream::SendPacket(PacketOut* packet, uint16_t localUdpPort) {
    if (m_transport == nullptr)
        return false;
    return m_transport->Send(localUdpPort, static_cast<uint32_t>(GetStreamType()), packet->GetSourcePort(),
                             packet->GetDestinationPort(), packet, false);
}

HighLevelStream::~HighLevelStream() { Unregister(); }

void HighLevelStream::Unregister() {
    if (m_table != nullptr && m_registered)
        m_table->UnregisterStream(GetStreamType(), m_port);
    m_registered = false;
}

bool HighLevelStream::DeliverPacket(uint16_t localUdpPort, uint8_t, Packet* packet) {
    StationURL url("prudp:/");
    url.SetAddress(packet->GetPeerAddress());
    url.SetStreamType(packet->GetSourceStreamType());
    url.SetStreamID(packet->GetSourcePort());
    OnMessage(url, packet->GetPayload(), localUdpPort);
    packet->ReleaseRef();
    return true;
}

bool HighLevelStream::Send(StationURL& url, Buffer* payload, uint16_t localUdpPort) {
    PacketOut* packet = new ("HighLevelStream", __LINE__) PacketOut(nullptr, Packet::USER, 0, payload);
    if (packet == nullptr)
        return false;
    packet->SetPeerAddress(url.GetInetAddress());
    packet->SetSourceVPort(VPort::Make(static_cast<uint32_t>(GetStreamType()), m_port));
    packet->SetDestinationVPort(
        VPort::Make(static_cast<uint32_t>(url.GetStreamType()), static_cast<uint32_t>(url.GetStreamID())));
    packet->SetLocalUdpPort(localUdpPort);
    const bool sent = SendPacket(packet, localUdpPort);
    packet->ReleaseRef();
    return sent;
}

} // namespace Ostrel
