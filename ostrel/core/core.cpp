#include "ostrel/core/core.h"

#include "ostrel/core/instancetable.h"

namespace Ostrel {

namespace {
constexpr int kSecurityContextsLine = 94;
}

Core::Core()
    : m_securityContexts(new ("Core", kSecurityContextsLine) SecurityContextVariable(SecurityContextList())),
      m_singleton(InstanceControlTable::kCore) {
    m_singleton.SetObject(this);
}

Core::~Core() {
    delete m_securityContexts;
    m_securityContexts = nullptr;
}

Core* Core::GetCore() {
    InstanceControl* control =
        InstanceTable::GetInstanceControl(InstanceControlTable::kCore, InstanceTable::CurrentInstanceIndex());
    return control ? static_cast<Core*>(control->GetObject()) : nullptr;
}

void Core::PushSecurityContext(uint32_t principal, uint32_t connection, const char* name) {
    if (m_securityContexts == nullptr)
        return;
    SecurityContext context;
    context.principal = principal;
    context.connection = connection;
    context.name = name;
    m_securityContexts->Get().push_front(context);
}

void Core::PopSecurityContext() {
    if (m_securityContexts == nullptr)
        return;
    SecurityContextList& list = m_securityContexts->Get();
    if (!list.empty())
        list.pop_front();
}

uint32_t Core::GetCurrentPrincipal() {
    if (m_securityContexts == nullptr)
        return 0;
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? 0 : list.front().principal;
}

uint32_t Core::GetCurrentConnection() {
    if (m_securityContexts == nullptr)
        return 0;
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? 0 : list.front().connection;
}

String Core::GetCurrentContextName() {
    if (m_securityContexts == nullptr)
        return String();
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? String() : list.front().name;
}

uint32_t GetCallerPid() {
    Core* core = Core::GetCore();
    return core ? core->GetCurrentPrincipal() : 0;
}

uint32_t GetCallerCid() {
    Core* core = Core::GetCore();
    return core ? core->GetCurrentConnection() : 0;
}

} // namespace Ostrel
