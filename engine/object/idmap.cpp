#include "engine/object/idmap.h"

bool IdMap::Insert(uint32_t key, uintptr_t value, Kestle::Allocator* heap) {
    m_array.SetHeap(heap);
    const bool done = m_array.Set(key, value);
    m_array.SetHeap(nullptr);
    return done;
}

bool IdMap::Remove(uint32_t key, Kestle::Allocator* heap) {
    m_array.SetHeap(heap);
    const bool removed = m_array.Remove(key);
    m_array.SetHeap(nullptr);
    return removed;
}

uintptr_t IdMap::Take(uint32_t key) {
    const uintptr_t value = m_array.Get(key);
    m_array.Remove(key);
    return value;
}

bool IdMap::FindFrom(uint32_t key, Entry* out) const {
    uintptr_t at = key;
    uintptr_t* value = m_array.FindFrom(&at);
    // Keys above 32 bits are never inserted through this map.
    if (!value || at > UINT32_MAX)
        return false;
    *out = Entry{uint32_t(at), value};
    return true;
}

bool IdMap::FindNext(Entry* entry) const {
    uintptr_t at = entry->key;
    uintptr_t* value = m_array.FindNext(&at);
    if (!value || at > UINT32_MAX)
        return false;
    *entry = Entry{uint32_t(at), value};
    return true;
}
