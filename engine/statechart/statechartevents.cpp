#include "engine/statechart/statechartevents.h"

#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartinterfaces.h"

namespace StatechartEvents {

uint16_t g_groupUpdate1 = 0;
uint16_t g_groupUpdate2 = 0;
uint16_t g_entityAIQuery = 0;
uint16_t g_requestGranted = 0;
uint16_t g_requestEnded = 0;

uint16_t EventTable::Register(uint32_t nameHash) {
    if (const uint16_t id = Find(nameHash))
        return id;
    const uint32_t size = m_events.GetSize();
    // Room first, so that no id is spent on an entry that cannot be kept.
    if (m_events.GetCapacity() <= size && !m_events.Reserve(m_events.NextCapacity()))
        return 0;
    const uint16_t id = StatechartDesc::AllocateID(nameHash);
    m_events.PushBack(Entry{nameHash, id});
    return id;
}

uint16_t EventTable::Find(uint32_t nameHash) const {
    for (const Entry& entry : m_events)
        if (entry.nameHash == nameHash)
            return entry.id;
    return 0;
}

bool EventTable::Adopt(uint32_t nameHash, uint16_t id) {
    if (Find(nameHash))
        return true;
    const uint32_t size = m_events.GetSize();
    if (m_events.GetCapacity() <= size && !m_events.Reserve(m_events.NextCapacity()))
        return false;
    m_events.PushBack(Entry{nameHash, id});
    return true;
}

void RegisterEngineEvents(EventTable* table) {
    IAIUpdatable::Register();
    ICSrvGroupMember::Register();
    g_groupUpdate1 = uint16_t(IAIUpdatable::Event_0f346864);
    g_groupUpdate2 = uint16_t(IAIUpdatable::Event_13f64eb8);
    g_entityAIQuery = uint16_t(ICSrvGroupMember::Event_7258e8a5);
    table->Adopt(kGroupUpdate1Hash, g_groupUpdate1);
    table->Adopt(kGroupUpdate2Hash, g_groupUpdate2);
    table->Adopt(kEntityAIQueryHash, g_entityAIQuery);
    g_requestGranted = table->Register(kRequestGrantedHash);
    g_requestEnded = table->Register(kRequestEndedHash);
}

void ClearEngineEvents() {
    Engine::StatechartInterfaces::ResetAll();
    g_groupUpdate1 = g_groupUpdate2 = g_entityAIQuery = g_requestGranted = g_requestEnded = 0;
}

} // namespace StatechartEvents
