#include "ostrel/core/protocolrequestbroker.h"

#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/clientprotocol.h"
#include "ostrel/core/core.h"
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/log.h"
#include "ostrel/core/message.h"
#include "ostrel/core/outputformat.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/core/securitycontext.h"
#include "ostrel/core/serverprotocol.h"
#include "ostrel/transport/callprotocolmethodoperation.h"
#include "ostrel/transport/jobprocessprotocolmessage.h"
#include "ostrel/transport/logtoclientcontroller.h"

#include <atomic>

namespace Ostrel {

namespace {

constexpr uint32_t kBrokerTraceFault = 0x20;
constexpr uint32_t kSendReliable = 1;

std::atomic<bool> g_brokerProvidersInstalled{false};

// Holds the dispatch lock unless told not to (a server protocol that runs without it).
class OptionalDispatchLock {
public:
    explicit OptionalDispatchLock(bool take) : m_lock(take ? GetDispatchLock() : nullptr) {
        if (m_lock)
            m_lock->Enter();
    }
    ~OptionalDispatchLock() {
        if (m_lock)
            m_lock->Leave();
    }
    OptionalDispatchLock(const OptionalDispatchLock&) = delete;
    OptionalDispatchLock& operator=(const OptionalDispatchLock&) = delete;

private:
    MutexPrimitive* m_lock;
};

class SecurityContextScope {
public:
    SecurityContextScope(uint32_t principal, uint32_t connection) : m_core(Core::GetCore()) {
        if (m_core)
            m_core->PushSecurityContext(principal, connection, "");
    }
    ~SecurityContextScope() {
        if (m_core)
            m_core->PopSecurityContext();
    }
    SecurityContextScope(const SecurityContextScope&) = delete;
    SecurityContextScope& operator=(const SecurityContextScope&) = delete;

private:
    Core* m_core;
};

void LogMessageError(Buffer* buffer, uint32_t key, EndPoint* endpoint) {
    const char* url = endpoint && endpoint->GetURL().GetURL().CStr() ? endpoint->GetURL().GetURL().CStr() : "";
    if (endpoint)
        Log::Print(Log::kError,
                   "ProtocolRequestBroker: Error processing message. pBuffer=%p key=%u CntSize=%u Size=%u  EndPoint: "
                   "CID=%u PID=%u URL=%s",
                   static_cast<void*>(buffer), key, buffer->GetContentSize(), buffer->GetBufferSize(),
                   endpoint->GetConnectionID(), endpoint->GetPrincipalID(), url);
    else
        Log::Print(Log::kError,
                   "ProtocolRequestBroker: Error processing message. pBuffer=%p key=%u CntSize=%u Size=%u  <EndPoint "
                   "is NULL>",
                   static_cast<void*>(buffer), key, buffer->GetContentSize(), buffer->GetBufferSize());
}

} // namespace

ProtocolRequestBroker::ProtocolRequestBroker(ProtocolRequestBroker* parent)
    : m_traffic("Protocol"), m_parent(parent), m_operations(true) {
    bool expected = false;
    if (g_brokerProvidersInstalled.compare_exchange_strong(expected, true)) {
        OutputFormat::SetCidProvider(&GetCallerCid);
        OutputFormat::SetPidProvider(&GetCallerPid);
    }
}

ProtocolRequestBroker::~ProtocolRequestBroker() {
    {
        ScopedDispatchLock hold;
        m_protocols.clear();
    }
    for (Protocol* clone : m_clones)
        clone->ReleaseRef();
    m_clones.clear();
}

bool ProtocolRequestBroker::Register(Protocol* protocol) {
    if (protocol == nullptr)
        return false;
    ScopedDispatchLock hold;
    if (protocol->GetBroker() != this)
        protocol->SetBroker(this);
    const uint8_t key = protocol->GetKey();
    if (m_protocols.find(key) != m_protocols.end()) {
        protocol->TraceState(TraceLog::TRACE_ALWAYS, true);
        return false;
    }
    m_protocols[key] = protocol;
    return true;
}

void ProtocolRequestBroker::Unregister(Protocol* protocol) {
    if (protocol == nullptr)
        return;
    ScopedDispatchLock hold;
    auto found = m_protocols.find(protocol->GetKey());
    // Only the protocol itself leaves: one refused for a taken key must not take the
    // registered one's place away.
    if (found == m_protocols.end() || found->second != protocol) {
        TraceLog* log = TraceLog::GetInstance();
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("Unregistration of UNKNOWN protocol");
        protocol->TraceState(TraceLog::TRACE_ALWAYS, true);
        return;
    }
    m_protocols.erase(found);
}

Protocol* ProtocolRequestBroker::RegisterClone(Protocol* parentProtocol) {
    Protocol* clone = parentProtocol->Clone();
    if (clone == nullptr) {
        TraceLog* log = TraceLog::GetInstance();
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("Failed to clone the following protocol:");
        parentProtocol->TraceState(TraceLog::TRACE_ALWAYS, true);
        return nullptr;
    }
    if (clone->GetId() == 0)
        clone->SetId(parentProtocol->GetId());
    if (!Register(clone)) {
        clone->ReleaseRef();
        return nullptr;
    }
    m_clones.push_back(clone);
    return clone;
}

Protocol* ProtocolRequestBroker::FindProtocol(uint8_t key) {
    ScopedDispatchLock hold;
    auto found = m_protocols.find(key);
    if (found != m_protocols.end())
        return found->second;
    if (m_parent == nullptr)
        return nullptr;
    Protocol* parentProtocol = m_parent->FindProtocol(key);
    return parentProtocol ? RegisterClone(parentProtocol) : nullptr;
}

Protocol* ProtocolRequestBroker::FindProtocol(uint8_t id, uint32_t type) {
    return FindProtocol(static_cast<uint8_t>(type == Protocol::kServer ? (id | kServerBit) : id));
}

ServerProtocol* ProtocolRequestBroker::FindServerProtocol(uint8_t id) {
    return dynamic_cast<ServerProtocol*>(FindProtocol(static_cast<uint8_t>(id | kServerBit)));
}

bool ProtocolRequestBroker::CloneServerProtocols() {
    if (m_parent == nullptr)
        return true;
    ScopedDispatchLock hold;
    qVector<Protocol*> wanted;
    {
        ScopedDispatchLock parentHold;
        for (const auto& entry : m_parent->m_protocols)
            if ((entry.first & kServerBit) != 0 && m_protocols.find(entry.first) == m_protocols.end())
                wanted.push_back(entry.second);
    }
    for (Protocol* parentProtocol : wanted)
        RegisterClone(parentProtocol);
    return true;
}

void ProtocolRequestBroker::Trace(uint32_t flags) {
    ScopedDispatchLock hold;
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    for (const auto& entry : m_protocols)
        log->Print("Protocol %s [%s], id = %u", entry.second->GetName().CStr() ? entry.second->GetName().CStr() : "",
                   (entry.first & kServerBit) ? "server" : "client", entry.first);
}

void ProtocolRequestBroker::Receive(EndPoint* endpoint, Buffer* buffer) {
    JobProcessProtocolMessage::QueueMessage(this, endpoint, buffer);
}

CallProtocolMethodOperation* ProtocolRequestBroker::GetCurrentOperation() const {
    Operation* top = m_operations.GetStackTop();
    return top && top->GetType() == CallProtocolMethodOperation::kType ? static_cast<CallProtocolMethodOperation*>(top)
                                                                        : nullptr;
}

void ProtocolRequestBroker::ProcessMessage(CallProtocolMethodOperation* operation, EndPoint* endpoint, Buffer* buffer) {
    if (buffer == nullptr || operation == nullptr)
        return;
    m_currentEndPoint = endpoint;
    // A message has at least its length header and its protocol byte.
    if (buffer->GetContentSize() < kMinimumMessageSize) {
        LogMessageError(buffer, 0, endpoint);
        m_currentEndPoint = nullptr;
        return;
    }
    Message message(buffer);
    const uint8_t key = buffer->GetData()[Message::kHeaderSize];
    message.SetPosition(kMinimumMessageSize);
    const uint32_t id = key & 0x7F;
    BandwidthCounterPair* counters = m_traffic.GetCounters(id);
    if (counters)
        counters->Incoming().Add(buffer->GetContentSize());
    if (key & kServerBit) {
        operation->Reset();
        m_operations.BeginOperation(operation);
        Message response;
        LogDeviceBeginCapture();
        bool send = false;
        DispatchRequest(key, message, response, send, endpoint);
        LogDeviceSendCapture(endpoint);
        if (!operation->IsDeferred() && send && endpoint) {
            Buffer* out = response.GetBuffer();
            endpoint->Send(out, kSendReliable);
            if (counters)
                counters->Outgoing().Add(out->GetContentSize());
        }
        m_operations.EndOperation(operation);
    } else {
        ScopedDispatchLock hold;
        (m_parent ? m_parent : this)->DispatchResponse(key, message, endpoint);
    }
    if (message.GetErrorFlag())
        LogMessageError(buffer, key, endpoint);
    m_currentEndPoint = nullptr;
}

void ProtocolRequestBroker::WriteResponseBody(Message& response, uint32_t callId, Message& results) {
    CallProtocolMethodOperation* operation = GetCurrentOperation();
    const Result result = operation ? operation->GetResult() : Result(Result::kSuccess);
    if (result.IsSuccess()) {
        DOCoreTypes::Add(response, static_cast<uint8_t>(1));
        DOCoreTypes::Add(response, callId);
        response.AppendPayload(results);
    } else {
        DOCoreTypes::Add(response, static_cast<uint8_t>(0));
        DOCoreTypes::Add(response, result.GetReturnCode());
        DOCoreTypes::Add(response, callId);
    }
}

void ProtocolRequestBroker::DispatchRequest(uint8_t key, ByteStream& request, Message& response, bool& send,
                                            EndPoint* endpoint) {
    ServerProtocol* server = dynamic_cast<ServerProtocol*>(FindProtocol(key));
    const uint32_t id = key & 0x7F;
    if (server == nullptr && id == kUnansweredProtocolId) {
        send = false;
        return;
    }
    uint32_t callId = 0;
    DOCoreTypes::Extract(request, callId);
    Message results;
    send = false;
    if (server) {
        m_policy.Enter();
        server->ProcessRequest(request, results, send, endpoint);
        m_policy.Leave();
    } else {
        Log::Print(Log::kWarning, "Received a message sent to an unknown protocol (ID %u, Type %s)", id,
                   (key & kServerBit) ? "server" : "client");
        send = true;
        if (CallProtocolMethodOperation* operation = GetCurrentOperation())
            operation->SetResult(Result(kNoSuchProtocolOrMethod));
    }
    if (send) {
        DOCoreTypes::Add(response, static_cast<uint8_t>(key & 0x7F));
        WriteResponseBody(response, callId, results);
    }
}

void ProtocolRequestBroker::DispatchResponse(uint8_t key, ByteStream& stream, EndPoint* endpoint) {
    ClientProtocol* client = dynamic_cast<ClientProtocol*>(FindProtocol(key));
    if (client == nullptr) {
        Log::Print(Log::kWarning, "Received a message sent to an unknown client protocol (ID %u)", key & 0x7Fu);
        return;
    }
    client->ProcessResponse(stream, endpoint);
}

Result ProtocolRequestBroker::CallLocal(ByteStream& request, ClientProtocol* client, ServerProtocol* server,
                                        EndPoint* endpoint) {
    if (client == nullptr || server == nullptr)
        return Result(kNoSuchProtocolOrMethod);
    Message response;
    bool send = false;
    Result result(Result::kSuccess);
    {
        OptionalDispatchLock hold(!server->TestFlag(Protocol::kNoDispatchLock));
        if (server->GetBroker() == nullptr)
            server->SetBroker(this);
        if (client->IsLocal())
            server->SetLocal(client->GetCallerPrincipalId(), client->GetCallerConnectionId());
        CallProtocolMethodOperation operation;
        operation.Reset();
        m_operations.BeginOperation(&operation);
        uint32_t callId = 0;
        DOCoreTypes::Extract(request, callId);
        Message results;
        m_policy.Enter();
        server->ProcessRequest(request, results, send, endpoint);
        m_policy.Leave();
        if (send)
            WriteResponseBody(response, callId, results);
        result = operation.GetResult();
        m_operations.EndOperation(&operation);
    }
    if (send) {
        ScopedDispatchLock hold;
        response.SetPosition(Message::kHeaderSize);
        client->ProcessResponse(response, nullptr);
    }
    return result;
}

void ProtocolRequestBroker::NotifyProtocols(EndPoint* endpoint, bool fault, uint32_t reason) {
    if (endpoint == nullptr)
        return;
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(fault ? kBrokerTraceFault : TraceLog::TRACE_CONNECTION))
        log->Print(fault ? "ProtocolRequestBroker has received a fault detection event for pid %u cid %u"
                         : "ProtocolRequestBroker has received a peer disconnected event for pid %u cid %u",
                   endpoint->GetPrincipalID(), endpoint->GetConnectionID());
    if (endpoint->GetPrincipalID() != 0 && endpoint->GetConnectionID() != 0) {
        ScopedDispatchLock hold;
        // A hook may unregister its protocol.
        qVector<Protocol*> protocols;
        for (const auto& entry : m_protocols)
            protocols.push_back(entry.second);
        for (Protocol* protocol : protocols) {
            SecurityContextScope context(endpoint->GetPrincipalID(), endpoint->GetConnectionID());
            if (fault)
                protocol->FaultDetected(endpoint, reason);
            else
                protocol->PeerDisconnected(endpoint);
        }
    }
    ScopedDispatchLock hold;
    Core* core = Core::GetCore();
    if (core && core->GetCallContextRegister())
        core->GetCallContextRegister()->CancelCallsOfConnection(endpoint, endpoint->GetConnectionID());
}

void ProtocolRequestBroker::PeerDisconnected(EndPoint* endpoint) { NotifyProtocols(endpoint, false, 0); }

void ProtocolRequestBroker::FaultDetection(EndPoint* endpoint, uint32_t reason) { NotifyProtocols(endpoint, true, reason); }

} // namespace Ostrel
