#pragma once
// One end of a connection of a stream to a peer station: the peer's URL, the connection and
// principal ids, the handler that receives its messages, and traced connect, disconnect and
// send around the derived endpoint's own operations.

#include "ostrel/core/result.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/core/stationurl.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class EndPoint;

// What an endpoint tells its owner: a complete message, a fault, a lost peer.
class EndPointEventHandler {
public:
    virtual ~EndPointEventHandler() = default;
    // The buffer stays the caller's; a handler that keeps it takes a reference.
    virtual void Receive(EndPoint* endpoint, Buffer* buffer) = 0;
    virtual void FaultDetection(EndPoint* endpoint, uint32_t reason) = 0;
    virtual void PeerDisconnected(EndPoint* endpoint) = 0;
};

class EndPoint : public RootObject {
public:
    enum State : uint32_t { NotConnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Faulty = 4 };
    using CompletionCallback = void (*)(EndPoint* endpoint, const Result& result, uintptr_t userData);
    static constexpr uint32_t kInvalidURL = 0x80050003;
    static constexpr uint32_t kHandlerAlreadyRegistered = 0x8001000E;
    static constexpr uint32_t kTraceTransportConnect = 0x1000000;
    static constexpr uint32_t kTraceTransport = 0x2000000;

    EndPoint();
    ~EndPoint() override;
    EndPoint(const EndPoint&) = delete;
    EndPoint& operator=(const EndPoint&) = delete;

    virtual bool IsPeerConnected() = 0;
    virtual uint32_t GetState() = 0;
    virtual void SetState(uint32_t state) = 0;
    virtual Result RegisterEventHandler(EndPointEventHandler* handler);
    virtual void Trace(uint32_t flags);
    virtual uint32_t GetRTT() = 0;
    virtual Result DoConnect(uint32_t a, uint32_t b, CompletionCallback callback, uintptr_t userData, uint32_t c) = 0;
    virtual Result DoDisconnect(CompletionCallback callback, uintptr_t userData, uint32_t c) = 0;
    virtual Result DoSend(Buffer* buffer, uint32_t flags) = 0;
    virtual void SignalFault(uint32_t, uint32_t) {}

    static const char* GetStateName(uint32_t state);

    Result Connect(uint32_t a, uint32_t b, CompletionCallback callback, uintptr_t userData, uint32_t c);
    Result Disconnect(CompletionCallback callback, uintptr_t userData, uint32_t c);
    Result Send(Buffer* buffer, uint32_t flags);

    // Without a stream (no transport yet) the use count alone is kept and nothing deletes
    // the endpoint: its owner does.
    void Open();
    void Close();
    void Acquire() { Open(); }
    void Release() { Close(); }
    int32_t GetUseCount() const { return m_useCount; }

    void SetConnectionID(uint32_t cid);
    void SetPrincipalID(uint32_t pid);
    uint32_t GetConnectionID() const { return m_cid; }
    uint32_t GetPrincipalID() const { return m_pid; }
    StationURL& GetURL() { return m_url; }
    EndPointEventHandler* GetEventHandler() const { return m_handler; }

protected:
    StationURL m_url;
    EndPointEventHandler* m_handler = nullptr;
    uint32_t m_reserved = 0;
    uint32_t m_cid = 0;
    uint32_t m_pid = 0;
    int32_t m_useCount = 0;
};

} // namespace Ostrel
