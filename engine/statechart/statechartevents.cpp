#include "engine/statechart/statechartevents.h"

namespace StatechartEvents {

uint16_t g_groupUpdate1 = 0;
uint16_t g_groupUpdate2 = 0;
uint16_t g_entityAIQuery = 0;
uint16_t g_requestGranted = 0;
uint16_t g_requestEnded = 0;

uint16_t EventTable::Register(uint32_t nameHash) {
    if (const uint16_t id = Find(nameHash))
        return id;
    const uint32_t size = m_hashes.GetSize();
    if (size >= 0xFFFF || m_hashes.PushBack(nameHash) == size)
        return 0;
    return uint16_t(size + 1);
}

uint16_t EventTable::Find(uint32_t nameHash) const {
    for (uint32_t i = 0; i < m_hashes.GetSize(); ++i)
        if (m_hashes[i] == nameHash)
            return uint16_t(i + 1);
    return 0;
}

void RegisterEngineEvents(EventTable* table) {
    g_groupUpdate1 = table->Register(kGroupUpdate1Hash);
    g_groupUpdate2 = table->Register(kGroupUpdate2Hash);
    g_entityAIQuery = table->Register(kEntityAIQueryHash);
    g_requestGranted = table->Register(kRequestGrantedHash);
    g_requestEnded = table->Register(kRequestEndedHash);
}

void ClearEngineEvents() {
    g_groupUpdate1 = g_groupUpdate2 = g_entityAIQuery = g_requestGranted = g_requestEnded = 0;
}

} // namespace StatechartEvents
