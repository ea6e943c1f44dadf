#include "ostrel/core/serverprotocol.h"

#include "ostrel/core/bytestream.h"
#include "ostrel/core/core.h"
#include "ostrel/core/message.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/transport/callprotocolmethodoperation.h"
#include "ostrel/transport/endpoint.h"

#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

PerfCounter* MakeServerCounter(const char* name) { return new PerfCounter(name, Time::Now(), false, true, ""); }

} // namespace

ServerProtocol::~ServerProtocol() {
    delete m_calls;
    delete m_requestTraffic;
    delete m_responseTraffic;
}

bool ServerProtocol::IsAKindOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "ServerProtocol") == 0) || Protocol::IsAKindOf(type);
}

// The shared counters live for the whole process.
PerfCounter& ServerProtocol::GetNonBlockingRequests() {
    static PerfCounter* counter = MakeServerCounter("Non Blocking Requests");
    return *counter;
}

PerfCounter& ServerProtocol::GetBlockingRequests() {
    static PerfCounter* counter = MakeServerCounter("Blocking Requests");
    return *counter;
}

PerfCounter& ServerProtocol::GetSlowRequestsTotal() {
    static PerfCounter* counter = MakeServerCounter("Slow Requests - Total");
    return *counter;
}

PerfCounter& ServerProtocol::GetSlowRequestsExecution() {
    static PerfCounter* counter = MakeServerCounter("Slow Requests - Execution");
    return *counter;
}

void ServerProtocol::NameCounters() {
    char base[64];
    const char* name = GetName().CStr();
    if (name == nullptr || std::strcmp(name, "<unknown>") == 0)
        std::snprintf(base, sizeof(base), "Protocol %u", GetId());
    else
        std::snprintf(base, sizeof(base), "%s", name);
    char counterName[96];
    std::snprintf(counterName, sizeof(counterName), "%s/Calls", base);
    m_calls = MakeServerCounter(counterName);
    std::snprintf(counterName, sizeof(counterName), "%s/RequestTraffic", base);
    m_requestTraffic = MakeServerCounter(counterName);
    std::snprintf(counterName, sizeof(counterName), "%s/ResponseTraffic", base);
    m_responseTraffic = MakeServerCounter(counterName);
}

void ServerProtocol::ProcessRequest(ByteStream& request, Message& results, bool& send, EndPoint* endpoint) {
    const Time start = Time::Now();
    if (m_calls == nullptr)
        NameCounters();
    if (m_calls)
        m_calls->Add(1, start);
    Core* core = Core::GetCore();
    if (endpoint) {
        if (core)
            core->PushSecurityContext(endpoint->GetPrincipalID(), endpoint->GetConnectionID(), "");
        SetCurrentEndPoint(endpoint);
    } else if (core) {
        core->PushSecurityContext(GetCallerPrincipalId(), GetCallerConnectionId(), "");
    }
    Time execution;
    if (TestFlag(kNoDispatchLock)) {
        GetNonBlockingRequests().Add(1, start);
        execution = Time::Now();
        Dispatch(request, results, send, endpoint);
    } else {
        ScopedDispatchLock hold;
        GetBlockingRequests().Add(1, start);
        execution = Time::Now();
        Dispatch(request, results, send, endpoint);
    }
    const Time end = Time::Now();
    if (end - start > kSlowRequestMilliseconds)
        GetSlowRequestsTotal().Add(1, end);
    if (end - execution > kSlowRequestMilliseconds)
        GetSlowRequestsExecution().Add(1, end);
    SetCurrentEndPoint(nullptr);
    if (core)
        core->PopSecurityContext();
    if (TestFlag(kNoResponse))
        send = false;
    if (TestFlag(kRegisterWithBroker) && endpoint) {
        const uint32_t requestSize = request.GetContentSize();
        if (m_requestTraffic)
            m_requestTraffic->Add(static_cast<int32_t>(requestSize >= 4 ? requestSize - 4 : 0), end);
        if (send && m_responseTraffic)
            m_responseTraffic->Add(static_cast<int32_t>(results.GetPayloadSize()), end);
    }
}

void ServerProtocol::SetCallResult(const Result& result) {
    ProtocolRequestBroker* broker = GetBroker();
    CallProtocolMethodOperation* operation = broker ? broker->GetCurrentOperation() : nullptr;
    if (operation)
        operation->SetResult(result);
}

} // namespace Ostrel
