#include "ostrel/transport/vporttable.h"

#include "ostrel/core/log.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/stream.h"

#include <algorithm>

namespace Ostrel {

namespace {

constexpr uint8_t kHighestPort = 15;

void TraceTransportLine(const StringStream& line) { TraceLog::GetInstance()->Print("%s", line.CStr()); }

} // namespace

VPortTable::VPortTable() { m_entries.reserve(kInitialCapacity); }

std::vector<VPortTable::Entry>::iterator VPortTable::Find(uint8_t vport) {
    return std::lower_bound(m_entries.begin(), m_entries.end(), vport,
                            [](const Entry& entry, uint8_t value) { return entry.vport < value; });
}

Stream* VPortTable::FindStream(uint8_t vport) {
    ScopedDispatchLock hold;
    auto found = Find(vport);
    return found != m_entries.end() && found->vport == vport ? found->stream : nullptr;
}

bool VPortTable::RegisterStream(Stream* stream, uint8_t wantedPort, uint8_t* outPort) {
    ScopedDispatchLock hold;
    const int32_t type = stream->GetStreamType();
    uint8_t port = static_cast<uint8_t>(wantedPort & 0xF);
    if (port == 0) {
        for (uint8_t candidate = kHighestPort; candidate >= 1; --candidate) {
            if (FindStream(VPort::Make(static_cast<uint32_t>(type), candidate)) == nullptr) {
                port = candidate;
                break;
            }
        }
        if (port == 0) {
            if (Log::GetLevel() <= Log::kError)
                Log::Print(Log::kError, "There are no more streams available.  The limit of 16 streams per process "
                                        "has been reached");
            return false;
        }
    }
    const uint8_t vport = VPort::Make(static_cast<uint32_t>(type), port);
    TraceLog* trace = TraceLog::GetInstance();
    if (Stream* holder = FindStream(vport)) {
        if (trace->HasAnyFlag(TraceLog::D_TRACE_TRANSPORT)) {
            StringStream line;
            line << "Stream " << type << "," << static_cast<uint32_t>(wantedPort) << " of UDPTransport "
                 << static_cast<const void*>(this) << ", Already used by " << static_cast<const void*>(holder);
            TraceTransportLine(line);
        }
        return false;
    }
    m_entries.insert(Find(vport), Entry{vport, stream});
    if (trace->HasAnyFlag(TraceLog::D_TRACE_TRANSPORT)) {
        StringStream line;
        line << "Registered Stream " << type << "," << static_cast<uint32_t>(port) << " (VPort "
             << static_cast<uint32_t>(vport) << ") to UDPTransport " << static_cast<const void*>(this) << ", Wanted "
             << static_cast<uint32_t>(wantedPort);
        TraceTransportLine(line);
    }
    if (outPort != nullptr)
        *outPort = port;
    return true;
}

bool VPortTable::UnregisterStream(int32_t streamType, uint8_t port) {
    ScopedDispatchLock hold;
    const uint8_t vport = VPort::Make(static_cast<uint32_t>(streamType), port);
    auto found = Find(vport);
    if (found == m_entries.end() || found->vport != vport)
        return false;
    m_entries.erase(found);
    if (TraceLog::GetInstance()->HasAnyFlag(TraceLog::D_TRACE_TRANSPORT)) {
        StringStream line;
        line << "Unregistered Stream " << streamType << "," << static_cast<uint32_t>(port) << " (VPort "
             << static_cast<uint32_t>(vport) << ") from UDPTransport " << static_cast<const void*>(this);
        TraceTransportLine(line);
    }
    return true;
}

void VPortTable::TraceInvalidVPort(uint8_t vport) {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(TraceLog::D_TRACE_TRANSPORT | TraceLog::D_TRACE_TRANSPORT_PROTO))
        return;
    StringStream head;
    head << "Invalid VPort " << static_cast<uint32_t>(vport) << ", dropping packet, valid VPorts are:";
    TraceTransportLine(head);
    for (const Entry& entry : m_entries) {
        StringStream line;
        line << "\tVPort " << static_cast<uint32_t>(entry.vport) << " taken by Transport "
             << static_cast<const void*>(entry.stream);
        TraceTransportLine(line);
    }
}

void VPortTable::DispatchPacket(Packet* packet) {
    Stream* stream = nullptr;
    {
        ScopedDispatchLock hold;
        stream = FindStream(packet->GetDestinationVPort());
        if (stream == nullptr) {
            TraceInvalidVPort(packet->GetDestinationVPort());
            packet->ReleaseRef();
            return;
        }
    }
    if (m_owner != nullptr && m_owner->HasPacketInterceptor()) {
        StationURL url;
        url.SetAddress(packet->GetPeerAddress());
        const bool consumed = m_owner->InterceptPacket(url);
        packet->SetPeerAddress(url.GetInetAddress());
        if (consumed) {
            packet->ReleaseRef();
            return;
        }
    }
    packet->Dump(TraceLog::D_TRACE_TRANSPORT_PROTO);
    if (!stream->DeliverPacket(packet->GetLocalUdpPort(), packet->GetSourcePort(), packet)) {
        if (m_owner != nullptr)
            m_owner->HandleInvalidPacket(packet->GetPayload(), packet->GetPeerAddress());
        packet->ReleaseRef();
    }
}

void VPortTable::ServiceStreams() {
    ScopedDispatchLock hold;
    // A stream may unregister itself while serviced: walk a copy.
    std::vector<Entry> entries(m_entries);
    for (const Entry& entry : entries)
        entry.stream->Service();
}

void VPortTable::Clear() {
    ScopedDispatchLock hold;
    m_entries.clear();
}

uint32_t VPortTable::GetCount() {
    ScopedDispatchLock hold;
    return static_cast<uint32_t>(m_entries.size());
}

} // namespace Ostrel
