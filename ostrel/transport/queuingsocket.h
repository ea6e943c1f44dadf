#pragma once
// One local UDP port of a transport: builds datagrams from the outgoing packet queue
// (packets to one peer share a datagram), splits received datagrams into packets on the
// incoming queue, and runs one receive and at most one send at a time through the
// transport's completion notifier, optionally through the network emulator.

#include "ostrel/transport/emulationpipeline.h"
#include "ostrel/transport/inetaddress.h"
#include "ostrel/transport/socket.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class IOCompletionNotifier;
class PacketQueue;
class RootTransport;

class QueuingSocket : public Socket {
public:
    static constexpr int32_t kSocketBufferSize = 8192;
    // Destruction waits this long for a pending operation.
    static constexpr uint32_t kContextWaitTimeout = 1000;

    QueuingSocket(IOCompletionNotifier* notifier, uint32_t trafficType, RootTransport* transport);
    ~QueuingSocket() override;

    // False when the notifier had no room for the socket's two contexts.
    bool HasContexts() const { return m_sendContext != nullptr && m_receiveContext != nullptr; }
    bool Bind(InetAddress& address, uint16_t* outPort);
    void PostReceive(uint32_t capacity);
    // The received datagram (a reference for the caller), or none.
    Buffer* CompleteReceive();
    // Number of packets queued.
    uint32_t ParseDatagram(Buffer* buffer, const InetAddress& source, PacketQueue& queue);
    // One datagram from the queue's head and what may share it; *peer receives its destination.
    Buffer* BuildDatagram(PacketQueue& queue, uint32_t limit, InetAddress* peer);
    bool SendTo(Buffer* buffer, const InetAddress& address);
    bool SendAndRelease(Buffer* buffer, const InetAddress& address);
    void ReleaseSendContext();
    bool EmulatedSend(Buffer* buffer, const InetAddress& address);
    bool FlushEmulatedOutput();

    bool IsReceiveReady();
    bool IsSendReady();
    // True when the send finished at once without an error.
    bool IsSendDone();
    bool IsSendPending() const { return m_sendPending; }
    bool IsReceivePending() const { return m_receivePending; }
    const InetAddress& GetSourceAddress() const { return m_source; }
    uint16_t GetPort() const { return GetLocalAddress().GetPort(); }
    EmulationPipeline& GetOutputPipeline() { return m_output; }
    EmulationPipeline& GetInputPipeline() { return m_input; }
    int32_t GetListenerCount() const { return m_listeners; }
    void AddListener() { ++m_listeners; }
    int32_t RemoveListener() { return --m_listeners; }

private:
    void WaitAndFree(IOCompletionContext*& context);

    EmulationPipeline m_output;
    EmulationPipeline m_input;
    bool m_sendPending = false;
    bool m_receivePending = false;
    IOCompletionNotifier* m_notifier;
    IOCompletionContext* m_receiveContext = nullptr;
    IOCompletionContext* m_sendContext = nullptr;
    InetAddress m_source;
    RootTransport* m_transport;
    int32_t m_listeners = 1;
};

} // namespace Ostrel
