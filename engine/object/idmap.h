#pragma once
// A map from 32-bit ids to pointer-sized values over the engine's JudyL array.
// Each change runs on the heap the caller names, which becomes the thread's Judy
// allocator for that call only. Not locked: the owner serialises access.

#include "engine/object/judylarray.h"

#include <cstdint>

class IdMap {
public:
    struct Entry {
        uint32_t key;
        uintptr_t* value;
    };

    IdMap() = default;
    IdMap(const IdMap&) = delete;
    IdMap& operator=(const IdMap&) = delete;

    // 0 when the key is absent.
    uintptr_t Get(uint32_t key) const { return m_array.Get(key); }
    // Inserts or overwrites; false when the heap refused memory.
    bool Insert(uint32_t key, uintptr_t value, Kestle::Allocator* heap);
    // True when the key was present.
    bool Remove(uint32_t key, Kestle::Allocator* heap);
    // The value (0 when absent), then the key removed on the default heap.
    uintptr_t Take(uint32_t key);
    // The entry at or after the key; false when none.
    bool FindFrom(uint32_t key, Entry* out) const;
    // The entry after out's key; false when none.
    bool FindNext(Entry* entry) const;
    uint64_t Count() const { return m_array.Count(); }
    // Frees the whole array.
    void Clear() { m_array.FreeAll(); }
    // Forgets the array without freeing it (its heap was released as a whole).
    void ForgetAll() { m_array.Forget(); }

private:
    Engine::JudyLArray m_array;
};
