#pragma once
// The transport's socket: open, bind, send, receive, options, close, over the platform's
// sockets or an installed socket driver. Operations fill an IOCompletionContext; one that
// cannot finish at once stays IO_PENDING and completes through the completion port the
// socket was given (or, without one, when GetRequestResult finds it done).

#include "ostrel/core/rootobject.h"
#include "ostrel/transport/inetaddress.h"
#include "ostrel/transport/socketdriver.h"

#include <cstdint>

namespace Platform::Iocp {
struct Port;
}

namespace Ostrel {

class Buffer;
class Socket;

struct IOCompletionContext {
    enum State : uint32_t { IDLE = 0, IO_PENDING = 1, READY_FOR_COMPL = 2 };
    enum IOType : uint32_t { NONE = 0, CONNECTING = 1, SENDING = 2, RECEIVING = 3 };
    // Return code of a driver failure; any other non-zero code is the system's error value.
    static constexpr int32_t kDriverFailure = -1;

    uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t bytesTransferred = 0;
    int32_t returnCode = 0;
    InetAddress* peer = nullptr;
    uint32_t state = IDLE;
    uint32_t ioType = NONE;
    Socket* socket = nullptr;
    // Where a pending receive's sender is written before it completes.
    uint32_t pendingAddress = 0;
    uint16_t pendingPort = 0;
    InetAddress target;
    // The buffer being sent or filled, with one reference held by the context.
    Buffer* userContext = nullptr;
};

class Socket : public RootObject {
public:
    enum State : uint32_t { kOpen = 0, kBound = 1, kClosed = 3 };
    static constexpr uint32_t kDefaultMTU = 1000;
    // Ports tried in order when a driver socket binds port 0.
    static constexpr uint16_t kFirstDriverPort = 9104;
    static constexpr uint16_t kLastDriverPort = 9199;

    // With a port, operations that cannot finish at once complete through it (key: this socket).
    explicit Socket(uint32_t trafficType, ::Platform::Iocp::Port* port = nullptr);
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Open(bool bUDP);
    // On success the address holds the port actually bound.
    bool Bind(InetAddress& address);
    bool Connect(const InetAddress& peer, IOCompletionContext* context);
    // 0 accepted (done or pending), -1 failed; the context says which.
    int SendTo(const uint8_t* data, uint32_t length, const InetAddress& peer, IOCompletionContext* context);
    int RecvFrom(uint8_t* data, uint32_t size, InetAddress* outPeer, IOCompletionContext* context);
    // 0 for success, else the error (kErrorIncomplete while still pending).
    int32_t GetRequestResult(IOCompletionContext* context);
    // What the owner of the completion port calls with each completion it dequeues.
    static void CompleteRequest(IOCompletionContext* context, bool ok, uint32_t bytes, int error);
    static const int32_t kErrorIncomplete;

    bool SetSendBufferSize(int32_t bytes);
    bool SetRecvBufferSize(int32_t bytes);
    bool SetBroadcast(bool on);
    bool SetNonBlocking(bool on);
    bool SetMulticastInterface(uint32_t value);

    void Close();
    // Close, then the driver takes its socket back.
    void Destroy();
    const InetAddress& GetLocalAddress() const { return m_localAddress; }
    void Dump(uint32_t flags) const;

    uint32_t GetState() const { return m_state; }
    int GetHandle() const { return m_handle; }
    uint32_t GetTrafficType() const { return m_trafficType; }
    uint32_t GetMTU() const { return m_mtu; }
    void SetMTU(uint32_t mtu) { m_mtu = mtu; }
    bool IsUDP() const { return m_bUDP; }
    bool IsVDP() const { return m_bVDP; }
    void SetVDP(bool on) { m_bVDP = on; }
    SocketDriver::Socket* GetDriverSocket() const { return m_driverSocket; }
    ::Platform::Iocp::Port* GetCompletionPort() const { return m_port; }

    // For tests: sends skip the immediate attempt and complete through the port later.
    void SetForceSendPendingForTest(bool on);

private:
    bool FromDriverStatus(int32_t status, IOCompletionContext* context);
    static void Fail(IOCompletionContext* context, int error);
    static void Done(IOCompletionContext* context, uint32_t bytes);
    bool RetryPending(IOCompletionContext* context);

    uint32_t m_state = kClosed;
    InetAddress m_localAddress;
    uint32_t m_receiveAddressLength = 16;
    bool m_bUDP = true;
    uint32_t m_trafficType;
    int m_handle = -1;
    uint32_t m_mtu = kDefaultMTU;
    bool m_bVDP = false;
    SocketDriver::Socket* m_driverSocket = nullptr;
    SocketDriver* m_driver = nullptr;
    ::Platform::Iocp::Port* m_port = nullptr;
    bool m_forceSendPending = false;
};

} // namespace Ostrel
