#include "ostrel/transport/socket.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringstream.h"
#include "platform/iocp/iocp.h"
#include "platform/net/net.h"

namespace Ostrel {

const int32_t Socket::kErrorIncomplete = Platform::Net::kErrorInProgress;

Socket::Socket(uint32_t trafficType, Platform::Iocp::Port* port) : m_trafficType(trafficType), m_port(port) {
    m_driver = SocketDriver::GetCurrent();
    if (m_driver != nullptr)
        m_driverSocket = m_driver->CreateSocket();
}

Socket::~Socket() { Destroy(); }

void Socket::Done(IOCompletionContext* context, uint32_t bytes) {
    context->state = IOCompletionContext::READY_FOR_COMPL;
    context->ioType = IOCompletionContext::NONE;
    context->returnCode = 0;
    context->bytesTransferred = bytes;
}

void Socket::Fail(IOCompletionContext* context, int error) {
    context->state = IOCompletionContext::READY_FOR_COMPL;
    context->ioType = IOCompletionContext::NONE;
    context->returnCode = error;
}

bool Socket::FromDriverStatus(int32_t status, IOCompletionContext* context) {
    switch (status) {
    case SocketDriver::kDone: Done(context, context->bytesTransferred); return true;
    case SocketDriver::kFailed: Fail(context, IOCompletionContext::kDriverFailure); return false;
    case SocketDriver::kWouldBlock:
    case SocketDriver::kInProgress: context->state = IOCompletionContext::IO_PENDING; return true;
    default: return false;
    }
}

bool Socket::Open(bool bUDP) {
    m_bUDP = bUDP;
    if (m_driverSocket != nullptr) {
        if (!m_driverSocket->Open(bUDP ? SocketDriver::kDatagram : SocketDriver::kStream))
            return false;
        m_state = kOpen;
        return true;
    }
    int error = 0;
    m_handle = bUDP ? Platform::Net::CreateUdpSocket(true, &error) : Platform::Net::CreateTcpSocket(true, &error);
    if (m_handle < 0) {
        m_handle = -1;
        return false;
    }
    if (bUDP && !m_bVDP)
        Platform::Net::SetBroadcast(m_handle, true, nullptr);
    if (m_port != nullptr && !Platform::Iocp::Associate(m_port, m_handle, reinterpret_cast<uintptr_t>(this), &error)) {
        Platform::Net::CloseSocket(m_handle);
        m_handle = -1;
        return false;
    }
    m_state = kOpen;
    return true;
}

bool Socket::Bind(InetAddress& address) {
    if (m_driverSocket != nullptr) {
        uint16_t port = address.GetPort();
        bool bound = false;
        if (port != 0) {
            bound = m_driverSocket->Bind(port);
        } else {
            for (uint32_t candidate = kFirstDriverPort; candidate <= kLastDriverPort && !bound; ++candidate)
                if (m_driverSocket->Bind(static_cast<uint16_t>(candidate))) {
                    port = static_cast<uint16_t>(candidate);
                    bound = true;
                }
        }
        if (!bound)
            return false;
        address.SetPort(port);
    } else {
        if (m_handle < 0 || !Platform::Net::Bind(m_handle, address.GetAddressRaw(), address.GetPort(), nullptr))
            return false;
        uint32_t boundAddress = 0;
        uint16_t boundPort = 0;
        if (!Platform::Net::GetLocalAddress(m_handle, &boundAddress, &boundPort, nullptr))
            return false;
        address.SetAddressRaw(boundAddress);
        address.SetPort(boundPort);
    }
    m_state = kBound;
    m_localAddress = address;
    return true;
}

bool Socket::Connect(const InetAddress& peer, IOCompletionContext* context) {
    context->socket = this;
    context->ioType = IOCompletionContext::CONNECTING;
    context->target = peer;
    context->state = IOCompletionContext::IO_PENDING;
    if (m_driverSocket != nullptr) {
        SocketDriver::Peer to{peer.GetAddress(), peer.GetPort()};
        return FromDriverStatus(m_driverSocket->Connect(to), context);
    }
    int error = 0;
    if (m_port != nullptr) {
        if (Platform::Iocp::Connect(m_port, m_handle, peer.GetAddressRaw(), peer.GetPort(), context, &error))
            return true;
        Fail(context, error);
        return false;
    }
    if (Platform::Net::Connect(m_handle, peer.GetAddressRaw(), peer.GetPort(), &error)) {
        Done(context, 0);
        return true;
    }
    if (error == Platform::Net::kErrorInProgress || error == Platform::Net::kErrorWouldBlock)
        return true;
    Fail(context, error);
    return false;
}

int Socket::SendTo(const uint8_t* data, uint32_t length, const InetAddress& peer, IOCompletionContext* context) {
    context->socket = this;
    context->ioType = IOCompletionContext::SENDING;
    context->data = const_cast<uint8_t*>(data);
    context->length = length;
    context->bytesTransferred = 0;
    context->returnCode = 0;
    context->target = peer;
    if (m_driverSocket != nullptr) {
        SocketDriver::Peer to{peer.GetAddress(), peer.GetPort()};
        uint32_t sent = 0;
        const int32_t status =
            m_bUDP ? m_driverSocket->SendTo(data, length, to, &sent) : m_driverSocket->Send(data, length, &sent);
        context->bytesTransferred = sent;
        return FromDriverStatus(status, context) ? 0 : -1;
    }
    int error = 0;
    if (!m_forceSendPending) {
        const int64_t sent = m_bUDP ? Platform::Net::SendTo(m_handle, data, length, peer.GetAddressRaw(), peer.GetPort(), &error)
                                    : Platform::Net::Send(m_handle, data, length, &error);
        if (sent >= 0) {
            Done(context, static_cast<uint32_t>(sent));
            return 0;
        }
        if (error != Platform::Net::kErrorWouldBlock) {
            Fail(context, error);
            return -1;
        }
    }
    context->state = IOCompletionContext::IO_PENDING;
    if (m_port == nullptr)
        return 0;  // retried by GetRequestResult
    bool posted;
    if (m_bUDP) {
        posted = Platform::Iocp::SendTo(m_port, m_handle, data, length, peer.GetAddressRaw(), peer.GetPort(), context,
                                        &error);
    } else {
        Platform::Iocp::Buffer buffer{length, const_cast<uint8_t*>(data)};
        posted = Platform::Iocp::Send(m_port, m_handle, &buffer, 1, context, &error);
    }
    if (!posted) {
        Fail(context, error);
        return -1;
    }
    return 0;
}

int Socket::RecvFrom(uint8_t* data, uint32_t size, InetAddress* outPeer, IOCompletionContext* context) {
    context->socket = this;
    context->ioType = IOCompletionContext::RECEIVING;
    context->data = data;
    context->length = size;
    context->bytesTransferred = 0;
    context->returnCode = 0;
    context->peer = outPeer;
    if (m_driverSocket != nullptr) {
        SocketDriver::Peer from;
        uint32_t got = 0;
        const int32_t status = m_bUDP ? m_driverSocket->RecvFrom(data, size, &from, &got)
                                      : m_driverSocket->Recv(data, size, &got);
        context->bytesTransferred = got;
        if (status == SocketDriver::kDone && outPeer != nullptr && m_bUDP) {
            outPeer->SetAddress(from.address);
            outPeer->SetPort(from.port);
        }
        return FromDriverStatus(status, context) ? 0 : -1;
    }
    m_receiveAddressLength = 16;
    int error = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const int64_t got = m_bUDP ? Platform::Net::ReceiveDatagram(m_handle, data, size, &address, &port, &error)
                               : Platform::Net::Receive(m_handle, data, size, &error);
    if (got >= 0) {
        if (outPeer != nullptr && m_bUDP) {
            outPeer->SetAddressRaw(address);
            outPeer->SetPort(port);
        }
        Done(context, static_cast<uint32_t>(got));
        return 0;
    }
    if (error != Platform::Net::kErrorWouldBlock) {
        Fail(context, error);
        return -1;
    }
    context->state = IOCompletionContext::IO_PENDING;
    if (m_port == nullptr)
        return 0;
    bool posted;
    if (m_bUDP) {
        posted = Platform::Iocp::ReceiveFrom(m_port, m_handle, data, size, &context->pendingAddress,
                                             &context->pendingPort, context, &error);
    } else {
        Platform::Iocp::Buffer buffer{size, data};
        posted = Platform::Iocp::Receive(m_port, m_handle, &buffer, 1, context, &error);
    }
    if (!posted) {
        Fail(context, error);
        return -1;
    }
    return 0;
}

void Socket::CompleteRequest(IOCompletionContext* context, bool ok, uint32_t bytes, int error) {
    if (ok) {
        if (context->ioType == IOCompletionContext::RECEIVING && context->peer != nullptr &&
            context->socket != nullptr && context->socket->m_bUDP) {
            context->peer->SetAddressRaw(context->pendingAddress);
            context->peer->SetPort(context->pendingPort);
        }
        Done(context, bytes);
    } else {
        Fail(context, error);
    }
}

bool Socket::RetryPending(IOCompletionContext* context) {
    int error = 0;
    int64_t result = -1;
    if (context->ioType == IOCompletionContext::SENDING) {
        result = m_bUDP ? Platform::Net::SendTo(m_handle, context->data, context->length, context->target.GetAddressRaw(),
                                                context->target.GetPort(), &error)
                        : Platform::Net::Send(m_handle, context->data, context->length, &error);
    } else if (context->ioType == IOCompletionContext::RECEIVING) {
        uint32_t address = 0;
        uint16_t port = 0;
        result = m_bUDP ? Platform::Net::ReceiveDatagram(m_handle, context->data, context->length, &address, &port, &error)
                        : Platform::Net::Receive(m_handle, context->data, context->length, &error);
        if (result >= 0 && context->peer != nullptr && m_bUDP) {
            context->peer->SetAddressRaw(address);
            context->peer->SetPort(port);
        }
    } else {
        return false;
    }
    if (result >= 0) {
        Done(context, static_cast<uint32_t>(result));
        return true;
    }
    if (error != Platform::Net::kErrorWouldBlock) {
        Fail(context, error);
        return true;
    }
    return false;
}

int32_t Socket::GetRequestResult(IOCompletionContext* context) {
    if (m_driverSocket != nullptr)
        return context->returnCode;
    if (context->state == IOCompletionContext::IO_PENDING && (m_port != nullptr || !RetryPending(context)))
        return kErrorIncomplete;
    return context->returnCode;
}

bool Socket::SetSendBufferSize(int32_t bytes) {
    if (m_driverSocket != nullptr)
        return true;
    int error = 0;
    if (!Platform::Net::SetSendBufferSize(m_handle, bytes, &error)) {
        Log::Print(Log::kWarning, "SetSendBufferSize failed with error %d", error);
        return false;
    }
    TraceLog* trace = TraceLog::GetInstance();
    if (trace->HasAnyFlag(TraceLog::TRACE_INIT))
        trace->Print("Send buffer size has been set to %d bytes", bytes);
    return true;
}

bool Socket::SetRecvBufferSize(int32_t bytes) {
    if (m_driverSocket != nullptr)
        return true;
    int error = 0;
    if (!Platform::Net::SetReceiveBufferSize(m_handle, bytes, &error)) {
        Log::Print(Log::kWarning, "SetRecvBufferSize failed with error %d", error);
        return false;
    }
    return true;
}

bool Socket::SetBroadcast(bool on) {
    if (m_driverSocket != nullptr)
        return true;
    return Platform::Net::SetBroadcast(m_handle, on, nullptr);
}

bool Socket::SetNonBlocking(bool on) {
    if (m_driverSocket != nullptr)
        return false;
    return Platform::Net::SetNonBlocking(m_handle, on, nullptr);
}

bool Socket::SetMulticastInterface(uint32_t value) {
    if (m_driverSocket != nullptr)
        return m_driverSocket->SetMulticastInterface(value);
    return Platform::Net::SetMulticastInterface(m_handle, value, nullptr);
}

void Socket::SetForceSendPendingForTest(bool on) {
    m_forceSendPending = on;
    if (m_port != nullptr)
        Platform::Iocp::SetDeferSendsForTest(m_port, on);
}

void Socket::Close() {
    if (m_state == kClosed)
        return;
    if (m_driverSocket != nullptr) {
        m_driverSocket->Close();
    } else if (m_handle >= 0) {
        // Through the port, so pending operations complete as aborted.
        if (m_port != nullptr)
            Platform::Iocp::CloseSocket(m_port, m_handle);
        else
            Platform::Net::CloseSocket(m_handle);
    }
    m_state = kClosed;
    m_handle = -1;
}

void Socket::Destroy() {
    Close();
    if (m_driverSocket != nullptr && m_driver != nullptr)
        m_driver->DestroySocket(m_driverSocket);
    m_driverSocket = nullptr;
}

void Socket::Dump(uint32_t flags) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(flags))
        return;
    char address[32];
    m_localAddress.ToText(address);
    StringStream line;
    line << "Socket: handle=" << static_cast<int32_t>(m_handle) << " Addr=" << address << " State=" << m_state
         << " RecvAddrLen=" << m_receiveAddressLength << " UDP? " << (m_bUDP ? "true" : "false") << " VDP? "
         << (m_bVDP ? "true" : "false") << " TrafficType=" << m_trafficType << " MTU=" << m_mtu;
    trace->Print("%s", line.CStr());
}

} // namespace Ostrel
