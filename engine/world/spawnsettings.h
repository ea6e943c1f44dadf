#pragma once
// The world's spawn settings: entries found by their 32-bit key (0 is no key).

#include "kestle/containers/smallarray.h"

#include <cstdint>

struct SpawnSettings {
    uint32_t key = 0;
};

// Entries are not owned; each key is listed once.
class SpawnSettingsRegistry {
public:
    // False for a null entry, key 0 or a key already listed.
    bool Add(SpawnSettings* entry);
    bool Remove(SpawnSettings* entry) { return m_entries.RemoveValue(entry); }
    // Null for key 0 and for unknown keys.
    SpawnSettings* Find(uint32_t key) const;

private:
    SmallArray<SpawnSettings*> m_entries;
};
