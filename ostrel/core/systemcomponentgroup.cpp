#include "ostrel/core/systemcomponentgroup.h"

#include "ostrel/core/log.h"

#include <cstring>

namespace Ostrel {

SystemComponentGroup::SystemComponentGroup(const char* name) : SystemComponent(name) {}

SystemComponentGroup::~SystemComponentGroup() {
    while (!m_members.empty())
        RemoveComponent(m_members.front());
}

bool SystemComponentGroup::IsAKindOf(const char* type) const {
    return type != nullptr && (std::strcmp(type, "SystemComponentGroup") == 0 || std::strcmp(type, "SystemComponent") == 0);
}

void SystemComponentGroup::TraceDetails(uint32_t flags) {
    TraceLog::IndentScope indent(2);
    for (SystemComponent* member : m_members)
        member->TraceState(flags, true);
}

uint32_t SystemComponentGroup::Aggregate(uint32_t c) {
    if (c & Faulty)
        return Faulty;
    if (c & Unknown)
        return Unknown;
    if (c == Uninitialized || c == Terminated)
        return c;
    if ((c & ~uint32_t(Ready | ReadyInUse)) == 0)
        return Ready;
    if (c <= 15)
        return Initializing;
    if (c & ~uint32_t(Ready | ReadyInUse | Terminating | TerminatingInUse | Terminated))
        return Unknown;
    return Terminating;
}

uint32_t SystemComponentGroup::GetStateFromMembers() {
    uint32_t combined = 0;
    for (SystemComponent* member : m_members)
        combined |= member->TestState();
    uint32_t aggregate = Aggregate(combined);
    if (GetUseCount() == 0)
        return aggregate;
    if (aggregate == Ready || aggregate == ReadyInUse)
        return ReadyInUse;
    if (aggregate == Terminating || aggregate == TerminatingInUse)
        return TerminatingInUse;
    return Unknown;
}

bool SystemComponentGroup::MembersAre(uint32_t state) {
    Refresh();
    if (GetUseCount() != 0)
        return false;
    uint32_t combined = 0;
    for (SystemComponent* member : m_members)
        combined |= member->TestState();
    return Aggregate(combined) == state;
}

uint32_t SystemComponentGroup::TestState() {
    Refresh();
    return GetState();
}

void SystemComponentGroup::Refresh() {
    if (GetState() == Terminating) {
        if (!m_members.empty() && GetStateFromMembers() != Terminated) {
            for (SystemComponent* member : m_members)
                if (member->GetState() != Terminated)
                    member->Terminate();
        } else {
            SetState(Terminated, true);
        }
    } else if (GetState() == Initializing) {
        if (m_members.empty() || GetStateFromMembers() == Ready) {
            SetState(Ready, true);
        } else {
            for (SystemComponent* member : m_members)
                if (member->GetState() != Ready)
                    member->Initialize();
        }
    }
}

bool SystemComponentGroup::AddComponent(SystemComponent* component) {
    m_members.push_back(component);
    component->SetParent(this);
    TestState();
    return true;
}

bool SystemComponentGroup::RemoveComponent(SystemComponent* component) {
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (*it != component)
            continue;
        m_members.erase(it);
        component->ReleaseRef();
        return true;
    }
    return false;
}

SystemComponent* SystemComponentGroup::FindComponentByState(uint32_t state) const {
    for (SystemComponent* member : m_members)
        if (member->GetState() == state)
            return member;
    return nullptr;
}

SystemComponent* SystemComponentGroup::FindComponentByName(const char* name) const {
    for (SystemComponent* member : m_members)
        if (StringsEqual(member->GetName().CStr(), name))
            return member;
    return nullptr;
}

SystemComponents::SystemComponents() : SystemComponentGroup("System Components") {
    m_core = new ("SystemComponents", 40) SystemComponentGroup("Core");
    AddComponent(m_core);
}

} // namespace Ostrel
