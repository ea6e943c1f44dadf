#include "ostrel/transport/socketdriver.h"

#include "ostrel/core/log.h"
#include "platform/net/net.h"

#include <atomic>
#include <bit>

namespace Ostrel {

namespace {

std::atomic<SocketDriver*> g_currentSocketDriver{nullptr};

uint32_t SwapToHostOrder32(uint32_t value) {
    return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}

// Status of a Berkeley call's byte count.
int32_t BerkeleyStatus(int64_t result, int error) {
    if (result >= 0)
        return SocketDriver::kDone;
    return error == Platform::Net::kErrorWouldBlock ? SocketDriver::kWouldBlock : SocketDriver::kFailed;
}

} // namespace

SocketDriver* SocketDriver::GetCurrent() { return g_currentSocketDriver.load(); }
void SocketDriver::SetCurrent(SocketDriver* driver) { g_currentSocketDriver.store(driver); }

bool BerkeleySocketDriver::BerkeleySocket::Open(int32_t kind) {
    ScopedCS hold(m_lock);
    int error = 0;
    m_handle = kind == kDatagram ? Platform::Net::CreateUdpSocket(true, &error) : Platform::Net::CreateTcpSocket(true, &error);
    if (m_handle < 0) {
        Log::Print(Log::kError, "Error %d trying to create UDP socket; socket() returned %u", error,
                   static_cast<uint32_t>(m_handle));
        m_handle = -1;
        return false;
    }
    if (kind == kDatagram)
        Platform::Net::SetBroadcast(m_handle, true, nullptr);
    return true;
}

void BerkeleySocketDriver::BerkeleySocket::Close() {
    ScopedCS hold(m_lock);
    if (m_handle >= 0)
        Platform::Net::CloseSocket(m_handle);
    m_handle = -1;
}

bool BerkeleySocketDriver::BerkeleySocket::Bind(uint16_t port) {
    ScopedCS hold(m_lock);
    int error = 0;
    if (Platform::Net::Bind(m_handle, 0, port, &error))
        return true;
    const int32_t result = -1;
    Log::Print(Log::kError, "Error 0x%x (%d), last error=0x%x trying to bind UDP port %u", static_cast<uint32_t>(result),
               result, static_cast<uint32_t>(error), static_cast<uint32_t>(port));
    return false;
}

int32_t BerkeleySocketDriver::BerkeleySocket::RecvFrom(uint8_t* data, uint32_t size, Peer* outPeer, uint32_t* outLength) {
    ScopedCS hold(m_lock);
    int error = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const int64_t got = Platform::Net::ReceiveDatagram(m_handle, data, size, &address, &port, &error);
    if (got >= 0) {
        if (outLength != nullptr)
            *outLength = static_cast<uint32_t>(got);
        if (outPeer != nullptr) {
            outPeer->address = SwapToHostOrder32(address);
            outPeer->port = port;
        }
    }
    return BerkeleyStatus(got, error);
}

int32_t BerkeleySocketDriver::BerkeleySocket::SendTo(const uint8_t* data, uint32_t length, const Peer& peer,
                                                     uint32_t* outLength) {
    ScopedCS hold(m_lock);
    int error = 0;
    const int64_t sent =
        Platform::Net::SendTo(m_handle, data, length, SwapToHostOrder32(peer.address), peer.port, &error);
    if (sent >= 0 && outLength != nullptr)
        *outLength = static_cast<uint32_t>(sent);
    return BerkeleyStatus(sent, error);
}

int32_t BerkeleySocketDriver::BerkeleySocket::Connect(const Peer& peer) {
    ScopedCS hold(m_lock);
    int error = 0;
    if (Platform::Net::Connect(m_handle, SwapToHostOrder32(peer.address), peer.port, &error))
        return kDone;
    return error == Platform::Net::kErrorWouldBlock || error == Platform::Net::kErrorInProgress ? kInProgress : kFailed;
}

int32_t BerkeleySocketDriver::BerkeleySocket::Recv(uint8_t* data, uint32_t size, uint32_t* outLength) {
    ScopedCS hold(m_lock);
    int error = 0;
    const int64_t got = Platform::Net::Receive(m_handle, data, size, &error);
    if (got >= 0 && outLength != nullptr)
        *outLength = static_cast<uint32_t>(got);
    return BerkeleyStatus(got, error);
}

int32_t BerkeleySocketDriver::BerkeleySocket::Send(const uint8_t* data, uint32_t length, uint32_t* outLength) {
    ScopedCS hold(m_lock);
    int error = 0;
    const int64_t sent = Platform::Net::Send(m_handle, data, length, &error);
    if (sent >= 0 && outLength != nullptr)
        *outLength = static_cast<uint32_t>(sent);
    return BerkeleyStatus(sent, error);
}

bool BerkeleySocketDriver::BerkeleySocket::SetMulticastInterface(uint32_t value) {
    ScopedCS hold(m_lock);
    return Platform::Net::SetMulticastInterface(m_handle, value, nullptr);
}

SocketDriver::Socket* BerkeleySocketDriver::CreateSocket() { return new ("BerkeleySocketDriver", __LINE__) BerkeleySocket(); }

bool BerkeleySocketDriver::Select(SelectRequest* requests, uint32_t count, uint32_t timeoutMilliseconds) {
    // Each socket once per set, at most kMaxSocketsPerSet in each.
    int handles[2 * kMaxSocketsPerSet];
    bool wantRead[2 * kMaxSocketsPerSet];
    bool wantWrite[2 * kMaxSocketsPerSet];
    bool readable[2 * kMaxSocketsPerSet];
    bool writable[2 * kMaxSocketsPerSet];
    int used = 0;
    uint32_t readCount = 0;
    uint32_t writeCount = 0;
    for (uint32_t r = 0; r < count; ++r) {
        requests[r].result = 0;
        auto* socket = static_cast<BerkeleySocket*>(requests[r].socket);
        if (socket == nullptr || socket->GetHandle() < 0)
            continue;
        int slot = -1;
        for (int i = 0; i < used; ++i)
            if (handles[i] == socket->GetHandle())
                slot = i;
        if (slot < 0) {
            if (used == static_cast<int>(2 * kMaxSocketsPerSet))
                continue;
            slot = used++;
            handles[slot] = socket->GetHandle();
            wantRead[slot] = wantWrite[slot] = false;
        }
        if ((requests[r].wanted & kReadable) && !wantRead[slot] && readCount < kMaxSocketsPerSet) {
            wantRead[slot] = true;
            ++readCount;
        }
        if ((requests[r].wanted & kWritable) && !wantWrite[slot] && writeCount < kMaxSocketsPerSet) {
            wantWrite[slot] = true;
            ++writeCount;
        }
    }
    const int ready = Platform::Net::WaitSockets(handles, wantRead, wantWrite, readable, writable, used,
                                                 static_cast<int64_t>(timeoutMilliseconds) * 1000, nullptr);
    if (ready <= 0)
        return false;
    for (uint32_t r = 0; r < count; ++r) {
        auto* socket = static_cast<BerkeleySocket*>(requests[r].socket);
        if (socket == nullptr)
            continue;
        for (int i = 0; i < used; ++i) {
            if (handles[i] != socket->GetHandle())
                continue;
            if (readable[i] && (requests[r].wanted & kReadable))
                requests[r].result = 1;
            if (writable[i] && (requests[r].wanted & kWritable))
                requests[r].result = 2;
        }
    }
    return true;
}

} // namespace Ostrel
