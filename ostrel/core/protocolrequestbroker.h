#pragma once
// The hub of remote method call traffic in one core: the table of registered protocols by
// protocol byte (id, | 0x80 for a server protocol), the dispatch of every received message
// to its server or client protocol, local calls between protocols of one process, server
// protocols cloned from a parent broker on first use, and the cancelling of the calls of a
// lost connection. The table holds no reference: a protocol unregisters before it dies.

#include "ostrel/core/callpolicy.h"
#include "ostrel/core/operationmanager.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/result.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/transport/endpoint.h"
#include "ostrel/transport/inetaddress.h"

#include <cstdint>
#include <map>

namespace Ostrel {

class Buffer;
class ByteStream;
class CallProtocolMethodOperation;
class ClientProtocol;
class Message;
class Protocol;
class ServerProtocol;

class ProtocolRequestBroker : public RootObject, public EndPointEventHandler {
public:
    static constexpr uint32_t kCallNotSent = 0x80010001;
    static constexpr uint32_t kNoSuchProtocolOrMethod = 0x80010002;
    static constexpr uint32_t kConnectionLost = 0x80010004;
    static constexpr uint8_t kServerBit = 0x80;
    // Requests to this protocol id get no answer when no server protocol takes them.
    static constexpr uint8_t kUnansweredProtocolId = 1;
    static constexpr uint32_t kMinimumMessageSize = 5;

    explicit ProtocolRequestBroker(ProtocolRequestBroker* parent = nullptr);
    ~ProtocolRequestBroker() override;
    ProtocolRequestBroker(const ProtocolRequestBroker&) = delete;
    ProtocolRequestBroker& operator=(const ProtocolRequestBroker&) = delete;

    bool Register(Protocol* protocol);
    void Unregister(Protocol* protocol);
    Protocol* FindProtocol(uint8_t key);
    Protocol* FindProtocol(uint8_t id, uint32_t type);
    ServerProtocol* FindServerProtocol(uint8_t id);
    bool CloneServerProtocols();
    void Trace(uint32_t flags);

    // The endpoint's events: a received message is queued as a job for ProcessMessage.
    void Receive(EndPoint* endpoint, Buffer* buffer) override;
    void PeerDisconnected(EndPoint* endpoint) override;
    void FaultDetection(EndPoint* endpoint, uint32_t reason) override;

    void ProcessMessage(CallProtocolMethodOperation* operation, EndPoint* endpoint, Buffer* buffer);
    void DispatchRequest(uint8_t key, ByteStream& request, Message& response, bool& send, EndPoint* endpoint);
    void DispatchResponse(uint8_t key, ByteStream& stream, EndPoint* endpoint);
    // A call between two protocols of this process; the request is positioned after the
    // protocol byte. The caller's call context is complete when this returns.
    Result CallLocal(ByteStream& request, ClientProtocol* client, ServerProtocol* server, EndPoint* endpoint);

    EndPoint* GetCurrentEndPoint() const { return m_currentEndPoint; }
    ProtocolRequestBroker* GetParent() const { return m_parent; }
    OperationManager& GetOperationManager() { return m_operations; }
    // The result of the request being served; none outside a request.
    CallProtocolMethodOperation* GetCurrentOperation() const;
    BandwidthCounterMap& GetTrafficCounters() { return m_traffic; }
    SingleThreadCallPolicy& GetCallPolicy() { return m_policy; }
    size_t GetProtocolCount() const { return m_protocols.size(); }

private:
    void WriteResponseBody(Message& response, uint32_t callId, Message& results);
    void NotifyProtocols(EndPoint* endpoint, bool fault, uint32_t reason);
    Protocol* RegisterClone(Protocol* parentProtocol);

    BandwidthCounterMap m_traffic;
    qMap<uint8_t, Protocol*> m_protocols;
    EndPoint* m_currentEndPoint = nullptr;
    ProtocolRequestBroker* m_parent;
    OperationManager m_operations;
    SingleThreadCallPolicy m_policy;
    // Clones made from the parent's protocols are this broker's to release.
    qVector<Protocol*> m_clones;
};

} // namespace Ostrel
