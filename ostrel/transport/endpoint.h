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

// What an endpoint asks of the stream that owns it: keeping it alive while held, and the
// stream's maps from connection and principal ids to endpoints.
class EndPointStream {
public:
    virtual ~EndPointStream() = default;
    // Calls Open on the endpoint.
    virtual void AcquireEndPoint(EndPoint* endpoint) = 0;
    // Calls Close, then deletes the endpoint once it is no longer used.
    virtual void ReleaseEndPoint(EndPoint* endpoint) = 0;
    virtual void RegisterConnectionID(uint32_t cid, EndPoint* endpoint) = 0;
    virtual void UnregisterConnectionID(uint32_t cid) = 0;
    virtual void RegisterPrincipalID(uint32_t pid, EndPoint* endpoint) = 0;
    virtual void UnregisterPrincipalID(uint32_t pid) = 0;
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

    virtual bool IsNotConnected() { return GetState() == NotConnected; }
    virtual bool IsConnecting() { return GetState() == Connecting; }
    virtual bool IsDisconnecting() { return GetState() == Disconnecting; }
    virtual bool IsFaulty() { return GetState() == Faulty; }
    virtual bool IsConnected() { return GetState() == Connected; }
    virtual bool IsPeerConnected() = 0;
    virtual bool IsPeerDisconnected() { return !IsPeerConnected(); }
    // The largest period: keep-alive messages stop.
    virtual void DisableKeepAlive() { SetKeepAlivePeriod(0xFFFFFFFFu); }
    // The keep-alive and silence settings belong to the reliable endpoint.
    virtual void SetKeepAlivePeriod(uint32_t) {}
    virtual void SetMaxSilence(uint32_t) {}
    virtual uint32_t GetKeepAlivePeriod() { return 0; }
    virtual uint32_t GetMaxSilence() { return 0; }
    virtual void SetPeerConnected() {}
    virtual void ClearPeerConnected() {}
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
    // Through the stream under the dispatch lock; without a stream, the use count alone.
    void Acquire();
    void Release();
    void SetStream(EndPointStream* stream) { m_stream = stream; }
    EndPointStream* GetStream() const { return m_stream; }
    int32_t GetUseCount() const { return m_useCount; }

    void SetConnectionID(uint32_t cid);
    void SetPrincipalID(uint32_t pid);
    uint32_t GetConnectionID() const { return m_cid; }
    uint32_t GetPrincipalID() const { return m_pid; }
    StationURL& GetURL() { return m_url; }
    EndPointEventHandler* GetEventHandler() const { return m_handler; }

protected:
    EndPointStream* m_stream = nullptr;
    StationURL m_url;
    EndPointEventHandler* m_handler = nullptr;
    uint32_t m_reserved = 0;
    uint32_t m_cid = 0;
    uint32_t m_pid = 0;
    int32_t m_useCount = 0;
};

} // namespace Ostrel
