#include "engine/world/spawnsettings.h"

bool SpawnSettingsRegistry::Add(SpawnSettings* entry) {
    if (!entry || entry->key == 0 || Find(entry->key))
        return false;
    const uint32_t size = m_entries.GetSize();
    return m_entries.PushBack(entry) != size;
}

SpawnSettings* SpawnSettingsRegistry::Find(uint32_t key) const {
    if (key == 0)
        return nullptr;
    for (SpawnSettings* entry : m_entries)
        if (entry->key == key)
            return entry;
    return nullptr;
}
