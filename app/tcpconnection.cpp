#include "app/tcpconnection.h"

#include "kestle/memory/memallochelper.h"
#include "platform/net/net.h"

namespace {

constexpr uint16_t kAddressFamilyInet = 2;

SocketAddress MakeSocketAddress(uint32_t networkAddress, uint16_t hostPort) {
    return SocketAddress{kAddressFamilyInet, __builtin_bswap16(hostPort), networkAddress, {}};
}

} // namespace

void TcpConnection::Connect(const char* host, uint16_t port, bool datagram) {
    uint32_t address = 0;
    if (!Platform::Net::ParseDottedIPv4(host, &address) && !Platform::Net::LookupIPv4(host, &address))
        return;
    ConnectToAddress(__builtin_bswap32(address), port, datagram);
}

void TcpConnection::ConnectToAddress(uint32_t hostOrderAddress, uint16_t port, bool datagram) {
    const uint32_t networkAddress = __builtin_bswap32(hostOrderAddress);
    int error = 0;
    const int32_t handle =
        datagram ? Platform::Net::CreateUdpSocket(false, &error) : Platform::Net::CreateTcpSocket(false, &error);
    if (handle == Platform::Net::kInvalidSocket) {
        // "Invalid socket to server": traced, and the connection stays as it was.
        return;
    }
    if (!datagram && !Platform::Net::Connect(handle, networkAddress, port, &error)) {
        ReportSocketError("connect");
        Platform::Net::CloseSocket(handle);
        return;
    }
    if (!m_record) {
        m_record = System::Memory::NewObject<SocketRecord>(nullptr);
        if (!m_record) {
            Platform::Net::CloseSocket(handle);
            return;
        }
    } else {
        // A reconnect replaces the old socket.
        Platform::Net::CloseSocket(m_record->handle);
    }
    m_record->handle = handle;
    m_record->isDatagram = datagram ? 1 : 0;
    m_record->peerAddress = MakeSocketAddress(networkAddress, port);
    if (!datagram) {
        Platform::Net::SetNoDelay(handle, nullptr);
        Platform::Net::SetKeepAlive(handle, kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, nullptr);
    }
    SetSocketNonBlocking(handle, true);
}

SocketResult TcpConnection::WaitOn(const int32_t* handles, uint32_t count, int32_t microseconds) {
    bool ready[kMaxSelected];
    const int result = Platform::Net::WaitReadable(handles, ready, int(count), microseconds, nullptr);
    if (result > 0)
        return SocketResult_Done;
    if (result == 0)
        return SocketResult_TimedOutOrWouldBlock;
    const SocketResult mapped = HandleError("select");
    if (mapped == SocketResult_Closed)
        return SocketResult_Closed;
    return mapped == SocketResult_WouldBlock ? SocketResult_TimedOutOrWouldBlock : SocketResult_Error;
}

SocketResult TcpConnection::WaitReadable(int32_t microseconds) {
    if (!IsConnectedStream())
        return SocketResult_NoSocket;
    bool ready = false;
    const int32_t handle = m_record->handle;
    if (Platform::Net::WaitReadable(&handle, &ready, 1, microseconds, nullptr) < 0)
        return SocketResult_Error;
    return SocketResult_Done;
}

SocketResult TcpConnection::IsReadable(int32_t microseconds) {
    if (!m_record)
        return SocketResult_NoSocket;
    const int32_t handle = m_record->handle;
    return WaitOn(&handle, 1, microseconds);
}

SocketResult TcpConnection::SelectAny(ToolLinkConnection* const* connections, uint32_t count, int32_t microseconds) {
    int32_t handles[kMaxSelected];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < kMaxSelected; ++i) {
        ToolLinkConnection* c = connections[i];
        if (c && c->GetType() == GetType() && c->GetHandle() >= 0)
            handles[n++] = c->GetHandle();
    }
    return WaitOn(handles, n, microseconds);
}

SocketResult TcpConnection::Receive(void* buffer, uint32_t size, uint32_t* received) {
    *received = 0;
    if (!m_record)
        return SocketResult_NoSocket;
    int error = 0;
    int64_t n;
    if (m_record->isDatagram) {
        uint32_t address = 0;
        uint16_t port = 0;
        n = Platform::Net::ReceiveFrom(m_record->handle, buffer, size, &address, &port, &error);
        if (n >= 0) {
            if (m_record->replyPort != -1)
                port = uint16_t(m_record->replyPort);
            m_record->peerAddress = MakeSocketAddress(address, port);
        }
    } else {
        n = Platform::Net::Receive(m_record->handle, buffer, size, &error);
        // Only a stream signals its end with zero bytes; an empty datagram is data.
        if (n == 0 && size != 0) {
            Close();
            return SocketResult_Closed;
        }
    }
    if (n < 0) {
        const SocketResult mapped = HandleError("recv");
        if (mapped == SocketResult_Closed)
            return SocketResult_Closed;
        return mapped == SocketResult_WouldBlock ? SocketResult_TimedOutOrWouldBlock : SocketResult_Error;
    }
    *received = uint32_t(n);
    return SocketResult_Done;
}

SocketResult TcpConnection::Closing(SocketResult result) {
    if (result == SocketResult_Closed && IsConnectedStream())
        Close();
    return result;
}

SocketResult TcpConnection::HandleError(const char* operation) { return Closing(ReportSocketError(operation)); }

namespace {

int64_t SendSome(const SocketRecord* record, const uint8_t* data, uint32_t length) {
    if (record->isDatagram)
        return Platform::Net::SendTo(record->handle, data, length, record->peerAddress.address,
                                     __builtin_bswap16(record->peerAddress.port), nullptr);
    return Platform::Net::Send(record->handle, data, length, nullptr);
}

} // namespace

SocketResult TcpConnection::Send(const void* data, uint32_t length, uint32_t* sent) {
    *sent = 0;
    if (!m_record)
        return SocketResult_NoSocket;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (*sent < length) {
        const int64_t n = SendSome(m_record, bytes + *sent, length - *sent);
        if (n >= 0) {
            *sent += uint32_t(n);
            continue;
        }
        const SocketResult r = ReportSocketError("send");
        if (r == SocketResult_WouldBlock || r == SocketResult_NoBufferSpace)
            return SocketResult_WouldBlock;
        return Closing(r) == SocketResult_Closed ? SocketResult_Closed : SocketResult_Error;
    }
    return SocketResult_Done;
}

SocketResult TcpConnection::SendAll(const void* data, uint32_t length) {
    if (!m_record)
        return SocketResult_NoSocket;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t chunk = length < kMaxSendChunk ? length : kMaxSendChunk;
    uint32_t sent = 0;
    while (sent < length) {
        const uint32_t piece = chunk < length - sent ? chunk : length - sent;
        const int64_t n = SendSome(m_record, bytes + sent, piece);
        if (n >= 0) {
            sent += uint32_t(n);
            continue;
        }
        const SocketResult r = ReportSocketError("send*");
        if (r == SocketResult_WouldBlock)
            continue;
        if (r == SocketResult_NoBufferSpace) {
            chunk = chunk / 2 > 0 ? chunk / 2 : 1;
            continue;
        }
        return Closing(r) == SocketResult_Closed ? SocketResult_Closed : SocketResult_Error;
    }
    return SocketResult_Done;
}

void TcpConnection::Close() {
    if (!m_record)
        return;
    if (m_record->ownsRecord) {
        CloseSocketRecord(m_record);
    } else {
        Platform::Net::CloseSocket(m_record->handle);
        m_record->handle = -1;
    }
    m_record = nullptr;
}

void TcpConnection::SetReplyPort(int32_t port) {
    if (!m_record || !m_record->isDatagram)
        return;
    m_record->replyPort = port;
    m_record->peerAddress.port = __builtin_bswap16(uint16_t(port));
}

const char* TcpConnection::GetPeerAddressText() {
    if (!m_record)
        return nullptr;
    uint32_t address = m_record->peerAddress.address;
    if (!m_record->isDatagram) {
        uint16_t port = 0;
        if (!Platform::Net::GetPeerAddress(m_record->handle, &address, &port, nullptr))
            return nullptr;
    }
    Platform::Net::FormatIPv4(address, m_peerText, int(sizeof m_peerText));
    return m_peerText;
}
