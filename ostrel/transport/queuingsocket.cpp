#include "ostrel/transport/queuingsocket.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/iocompletionnotifier.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/packetin.h"
#include "ostrel/transport/packetqueue.h"
#include "ostrel/transport/roottransport.h"

namespace Ostrel {

namespace {

// The length prefix of the framed form: the first section's size, little-endian.
constexpr uint32_t kFrameLengthBytes = 2;
// Room for one serialized packet beyond the limit, so an oversized one is seen whole.
constexpr uint32_t kSerializeRoom = 0x10000 + 64;

void AddDatagramCounters(RootTransport* transport, uint32_t bitsIndex, uint32_t packetsIndex, uint32_t bytes) {
    if (transport == nullptr)
        return;
    transport->AddCounter(bitsIndex, static_cast<int32_t>(bytes * 8 + RootTransport::kHeaderBits));
    transport->AddCounter(packetsIndex, 1);
}

} // namespace

QueuingSocket::QueuingSocket(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport)
    : Socket(trafficType, notifier->GetPort()), m_output(transport->GetOutputEmulationDevice()),
      m_input(transport->GetInputEmulationDevice()), m_notifier(notifier), m_transport(transport) {
    m_sendContext = m_notifier->Allocate();
    m_receiveContext = m_notifier->Allocate();
}

QueuingSocket::~QueuingSocket() {
    Close();
    WaitAndFree(m_sendContext);
    WaitAndFree(m_receiveContext);
}

void QueuingSocket::WaitAndFree(IOCompletionContext*& context) {
    if (context == nullptr)
        return;
    if (!m_notifier->WaitForContext(context, kContextWaitTimeout)) {
        TraceLog* trace = TraceLog::GetInstance();
        if (trace->HasAnyFlag(TraceLog::TRACE_ALWAYS)) {
            char address[32];
            GetLocalAddress().ToText(address);
            trace->Print("IO Completion Timed out on Socket %s", address);
        }
    }
    Buffer* buffer = nullptr;
    {
        ScopedCS hold(m_notifier->GetLock());
        buffer = context->userContext;
        context->userContext = nullptr;
    }
    if (buffer != nullptr)
        buffer->ReleaseRef();
    m_notifier->Free(context);
    context = nullptr;
}

bool QueuingSocket::Bind(InetAddress& address, uint16_t* outPort) {
    if (!SetRecvBufferSize(kSocketBufferSize) || !SetSendBufferSize(kSocketBufferSize))
        return false;
    if (!Socket::Bind(address))
        return false;
    if (outPort != nullptr)
        *outPort = address.GetPort();
    return true;
}

bool QueuingSocket::IsReceiveReady() {
    return m_receiveContext != nullptr && m_notifier->GetState(m_receiveContext) == IOCompletionContext::READY_FOR_COMPL;
}

bool QueuingSocket::IsSendReady() {
    return m_sendContext != nullptr && m_notifier->GetState(m_sendContext) == IOCompletionContext::READY_FOR_COMPL;
}

bool QueuingSocket::IsSendDone() {
    if (m_sendContext == nullptr)
        return false;
    ScopedCS hold(m_notifier->GetLock());
    return m_sendContext->state == IOCompletionContext::READY_FOR_COMPL && m_sendContext->returnCode == 0;
}

void QueuingSocket::PostReceive(uint32_t capacity) {
    if (m_receivePending || m_receiveContext == nullptr || GetState() == kClosed)
        return;
    auto* buffer = new ("QueuingSocket", __LINE__) Buffer(capacity);
    if (buffer == nullptr)
        return;
    m_receivePending = true;
    ScopedCS hold(m_notifier->GetLock());
    m_receiveContext->userContext = buffer;
    RecvFrom(buffer->GetData(), capacity, &m_source, m_receiveContext);
}

Buffer* QueuingSocket::CompleteReceive() {
    if (m_receiveContext == nullptr)
        return nullptr;
    Buffer* buffer = nullptr;
    bool ok = false;
    uint32_t bytes = 0;
    {
        ScopedCS hold(m_notifier->GetLock());
        buffer = m_receiveContext->userContext;
        m_receiveContext->userContext = nullptr;
        m_receiveContext->data = nullptr;
        m_receiveContext->length = 0;
        ok = m_receiveContext->returnCode == 0;
        bytes = m_receiveContext->bytesTransferred;
        m_receiveContext->state = IOCompletionContext::IDLE;
        m_receiveContext->ioType = IOCompletionContext::NONE;
    }
    m_receivePending = false;
    if (buffer == nullptr)
        return nullptr;
    if (GetState() != kClosed && ok) {
        buffer->SetContentSize(bytes);
        if (bytes == 0) {
            char address[32];
            m_source.ToText(address);
            Log::Print(Log::kWarning, "UDP packet of size 0 received from: %s", address);
        }
    }
    // A cut datagram (it failed as too long) or any other error is never parsed.
    if ((GetState() == kOpen || GetState() == kBound) && ok && bytes > 0)
        return buffer;
    buffer->ReleaseRef();
    return nullptr;
}

uint32_t QueuingSocket::ParseDatagram(Buffer* buffer, const InetAddress& source, PacketQueue& queue) {
    const uint32_t size = buffer->GetContentSize();
    AddDatagramCounters(m_transport, TransportCounters::kBitsReceived, TransportCounters::kPacketsReceived, size);
    ByteStream stream(buffer);
    if (IsVDP()) {
        if (size < kFrameLengthBytes + 1)
            return 0;
        stream.SetPosition(kFrameLengthBytes);
    }
    uint32_t count = 0;
    while (stream.GetPosition() < size) {
        auto* packet = new ("QueuingSocket", __LINE__) PacketIn();
        if (packet == nullptr)
            break;
        packet->SetPeerAddress(source);
        uint32_t end = 0;
        const uint32_t start = stream.GetPosition();
        if (!packet->Parse(stream, &end) || end <= start || end > size) {
            packet->ReleaseRef();
            break;
        }
        stream.SetPosition(end);
        packet->SetLocalUdpPort(GetPort());
        queue.Enqueue(packet);
        packet->ReleaseRef();
        ++count;
    }
    return count;
}

Buffer* QueuingSocket::BuildDatagram(PacketQueue& queue, uint32_t limit, InetAddress* peer) {
    auto* serialized = new ("QueuingSocket", __LINE__) Buffer(kSerializeRoom);
    if (serialized == nullptr)
        return nullptr;
    const bool framed = IsVDP();
    const Time now = Time::Now();
    Buffer* datagram = nullptr;
    Buffer* second = nullptr;
    for (;;) {
        auto* first = static_cast<PacketOut*>(queue.GetFirst());
        if (first == nullptr || !first->IsReadyToSend(now))
            break;
        datagram = new ("QueuingSocket", __LINE__) Buffer(limit);
        second = framed ? new ("QueuingSocket", __LINE__) Buffer(limit) : nullptr;
        if (datagram == nullptr || (framed && second == nullptr))
            break;
        if (framed) {
            const uint8_t placeholder[kFrameLengthBytes] = {0, 0};
            datagram->Write(placeholder, kFrameLengthBytes);
        }
        *peer = first->GetPeerAddress();
        PacketOut* current = first;
        bool droppedHead = false;
        while (current != nullptr) {
            serialized->Clear();
            bool written;
            {
                ByteStream out(serialized);
                written = current->Serialize(out);
            }
            const uint32_t packetSize = serialized->GetContentSize();
            const uint32_t used = datagram->GetContentSize() + (second ? second->GetContentSize() : 0);
            const uint32_t room = limit - (framed ? kFrameLengthBytes : 0);
            if (!written || packetSize > room) {
                if (current != first || used > (framed ? kFrameLengthBytes : 0))
                    break;  // it leads the next datagram, and is dropped there
                Log::Print(Log::kError, "Packet of %u bytes exceeds the datagram limit", written ? packetSize : 0x10000u);
                if (m_transport != nullptr)
                    m_transport->AddCounter(TransportCounters::kPacketsLost, 1);
                queue.Remove(current);
                droppedHead = true;
                break;
            }
            if (used + packetSize > limit)
                break;
            Buffer* section = framed && current->HasFlag(Packet::kFlagV) ? second : datagram;
            section->Write(serialized->GetData(), packetSize);
            PacketOut* next = static_cast<PacketOut*>(current->m_next);
            while (next != nullptr && !next->MayShareDatagramWith(*current))
                next = static_cast<PacketOut*>(next->m_next);
            queue.Remove(current);
            current = next;
        }
        if (droppedHead) {
            datagram->ReleaseRef();
            datagram = nullptr;
            if (second) {
                second->ReleaseRef();
                second = nullptr;
            }
            continue;
        }
        break;
    }
    serialized->ReleaseRef();
    if (datagram == nullptr) {
        if (second)
            second->ReleaseRef();
        return nullptr;
    }
    if (framed) {
        const uint32_t firstSection = datagram->GetContentSize() - kFrameLengthBytes;
        const uint8_t length[kFrameLengthBytes] = {static_cast<uint8_t>(firstSection),
                                                   static_cast<uint8_t>(firstSection >> 8)};
        datagram->Write(length, kFrameLengthBytes, 0);
        datagram->Write(second->GetData(), second->GetContentSize());
        second->ReleaseRef();
    }
    AddDatagramCounters(m_transport, TransportCounters::kBitsSent, TransportCounters::kPacketsSent,
                        datagram->GetContentSize());
    return datagram;
}

bool QueuingSocket::SendTo(Buffer* buffer, const InetAddress& address) {
    if (buffer == nullptr || m_sendContext == nullptr)
        return false;
    if (buffer->GetContentSize() == 0) {
        char text[32];
        address.ToText(text);
        Log::Print(Log::kWarning, "Trying to send UDP packet of size 0 to: %s", text);
        return false;
    }
    buffer->AcquireRef();
    m_sendPending = true;
    ScopedCS hold(m_notifier->GetLock());
    m_sendContext->userContext = buffer;
    return Socket::SendTo(buffer->GetData(), buffer->GetContentSize(), address, m_sendContext) == 0;
}

bool QueuingSocket::SendAndRelease(Buffer* buffer, const InetAddress& address) {
    const bool sent = SendTo(buffer, address);
    if (buffer != nullptr)
        buffer->ReleaseRef();
    return sent;
}

void QueuingSocket::ReleaseSendContext() {
    if (m_sendContext == nullptr)
        return;
    Buffer* buffer = nullptr;
    {
        ScopedCS hold(m_notifier->GetLock());
        buffer = m_sendContext->userContext;
        m_sendContext->userContext = nullptr;
        m_sendContext->data = nullptr;
        m_sendContext->length = 0;
        m_sendContext->state = IOCompletionContext::IDLE;
        m_sendContext->ioType = IOCompletionContext::NONE;
    }
    if (buffer != nullptr)
        buffer->ReleaseRef();
    m_sendPending = false;
}

bool QueuingSocket::EmulatedSend(Buffer* buffer, const InetAddress& address) {
    if (buffer == nullptr)
        return false;
    m_output.Push(buffer, address);
    buffer->ReleaseRef();
    return true;
}

bool QueuingSocket::FlushEmulatedOutput() {
    if (m_sendPending)
        return false;
    Buffer* buffer = nullptr;
    InetAddress address;
    if (!m_output.Pull(&buffer, &address))
        return false;
    const bool sent = SendTo(buffer, address);
    m_output.Drop();
    return sent;
}

} // namespace Ostrel
