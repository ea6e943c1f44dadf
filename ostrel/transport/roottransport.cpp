#include "ostrel/transport/roottransport.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/core.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/systemsetting.h"
#include "ostrel/transport/inetaddress.h"

#include <algorithm>

namespace Ostrel {

namespace {

std::vector<uint32_t>& IgnoredAddressList() {
    // Lives for the whole process.
    static std::vector<uint32_t>* list = new std::vector<uint32_t>();
    return *list;
}

// The ignore list's own leaf lock: it is read on every received datagram, by any transport.
MutexPrimitive& IgnoredAddressLock() {
    static MutexPrimitive* lock = new MutexPrimitive();
    return *lock;
}

} // namespace

TransportLockScope::TransportLockScope(MutexPrimitive* lock) : m_lock(lock) {
    if (m_lock != nullptr)
        m_lock->Enter();
}

TransportLockScope::~TransportLockScope() {
    if (m_lock != nullptr)
        m_lock->Leave();
}

MutexPrimitive* RootTransport::GetDispatchLock() const {
    return m_dispatchLock != nullptr ? m_dispatchLock : Ostrel::GetDispatchLock();
}

RootTransport::RootTransport() : m_dumpInvalidPackets(new SystemSetting("DumpInvalidUDPPackets", 0)) {
    m_vports.SetOwner(this);
}

RootTransport::~RootTransport() {
    delete m_dumpInvalidPackets;
    m_invalidHandlers.clear();
    m_vports.Clear();
    m_vports.SetOwner(nullptr);
}

Result RootTransport::SendRaw(StationURL&, Buffer*) { return Result(kSendRawUnsupported); }

bool RootTransport::HandleInvalidPacket(Buffer* payload, const InetAddress& peer) {
    TransportLockScope hold(GetDispatchLock());
    if (!m_invalidHandlers.empty()) {
        StationURL url("udp:/");
        url.SetAddress(peer);
        for (InvalidPacketHandler* handler : std::vector<InvalidPacketHandler*>(m_invalidHandlers))
            if (handler->HandleInvalidPacket(payload, url))
                return false;
    }
    if (Log::GetLevel() <= Log::kWarning) {
        char address[32];
        peer.ToText(address);
        const uint32_t size = payload != nullptr ? payload->GetContentSize() : 0;
        Log::Print(Log::kWarning, "Received Invalid Packet of size %u from %s,  Rejecting !", size, address);
        if (DumpInvalidUDPPackets().GetValue() != 0 && payload != nullptr) {
            const String dump = payload->ToHexText();
            Log::Print(Log::kWarning, "Content is: %s", dump.CStr() ? dump.CStr() : "");
        }
    }
    return true;
}

bool RootTransport::HasPacketInterceptor() {
    TransportLockScope hold(GetDispatchLock());
    return m_interceptor != nullptr;
}

bool RootTransport::InterceptPacket(StationURL& url) {
    TransportLockScope hold(GetDispatchLock());
    return m_interceptor != nullptr && m_interceptor->OnReceive(url);
}

bool RootTransport::InterceptSend(StationURL& url) {
    TransportLockScope hold(GetDispatchLock());
    return m_interceptor != nullptr && m_interceptor->OnSend(url);
}

void RootTransport::SetPacketInterceptor(PacketInterceptor* interceptor) {
    TransportLockScope hold(GetDispatchLock());
    m_interceptor = interceptor;
}

void RootTransport::AddInvalidPacketHandler(InvalidPacketHandler* handler) {
    TransportLockScope hold(GetDispatchLock());
    if (handler != nullptr && std::find(m_invalidHandlers.begin(), m_invalidHandlers.end(), handler) == m_invalidHandlers.end())
        m_invalidHandlers.push_back(handler);
}

void RootTransport::RemoveInvalidPacketHandler(InvalidPacketHandler* handler) {
    TransportLockScope hold(GetDispatchLock());
    m_invalidHandlers.erase(std::remove(m_invalidHandlers.begin(), m_invalidHandlers.end(), handler),
                            m_invalidHandlers.end());
}

void RootTransport::IgnoreAddresses(const std::list<InetAddress>& addresses) {
    ScopedCS hold(IgnoredAddressLock());
    for (const InetAddress& address : addresses)
        IgnoredAddressList().push_back(address.GetAddress());
}

bool RootTransport::IsIgnored(const InetAddress& address) {
    ScopedCS hold(IgnoredAddressLock());
    const std::vector<uint32_t>& list = IgnoredAddressList();
    return !list.empty() && std::find(list.begin(), list.end(), address.GetAddress()) != list.end();
}

void RootTransport::ClearIgnoredAddresses() {
    ScopedCS hold(IgnoredAddressLock());
    IgnoredAddressList().clear();
}

} // namespace Ostrel
