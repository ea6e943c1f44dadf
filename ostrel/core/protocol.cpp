#include "ostrel/core/protocol.h"

#include "ostrel/core/log.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/transport/endpoint.h"

#include <cstring>

namespace Ostrel {

Protocol::Protocol(uint32_t flags) : SystemComponent("<unknown>"), m_flags(flags) {}

Protocol::~Protocol() = default;

bool Protocol::IsAKindOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "Protocol") == 0) || SystemComponent::IsAKindOf(type);
}

void Protocol::TraceDetails(uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(flags))
        log->Print("\tid = %u, type = %s, flags = 0x%x", m_id, GetProtocolType() == kServer ? "server" : "client", m_flags);
}

bool Protocol::BeginInitialization() {
    if (TestFlag(kRegisterWithBroker) && m_broker)
        m_broker->Register(this);
    return true;
}

bool Protocol::BeginTermination() {
    if (TestFlag(kRegisterWithBroker) && m_broker)
        m_broker->Unregister(this);
    return true;
}

void Protocol::SetCurrentEndPoint(EndPoint* endpoint) {
    if (m_local && endpoint == nullptr)
        return;
    m_local = false;
    m_currentEndPoint = endpoint;
    m_callerPrincipal = endpoint ? endpoint->GetPrincipalID() : 0;
    m_callerConnection = endpoint ? endpoint->GetConnectionID() : 0;
}

void Protocol::SetLocal(uint32_t principal, uint32_t connection) {
    m_local = true;
    m_currentEndPoint = nullptr;
    m_callerPrincipal = principal;
    m_callerConnection = connection;
}

} // namespace Ostrel
