#pragma once
// A word-keyed JudyL map holding one pointer-sized value per key. The owner's
// heap is made the calling thread's Judy allocator around every insertion and
// deletion, so the nodes land where the owner budgets them. Not locked: the
// owner serialises access.

#include <cstdint>

namespace Kestle {
class Allocator;
}

namespace Engine {

class JudyLArray {
public:
    explicit JudyLArray(Kestle::Allocator* heap = nullptr) : m_heap(heap) {}
    ~JudyLArray() { FreeAll(); }
    JudyLArray(const JudyLArray&) = delete;
    JudyLArray& operator=(const JudyLArray&) = delete;

    void SetHeap(Kestle::Allocator* heap) { m_heap = heap; }
    // The value stored for the key, or 0 when absent.
    uintptr_t Get(uintptr_t key) const;
    bool Contains(uintptr_t key) const;
    // Inserts or replaces; false when Judy ran out of memory.
    bool Set(uintptr_t key, uintptr_t value);
    // True when the key was present.
    bool Remove(uintptr_t key);
    // Calls back with every entry in ascending key order.
    void ForEach(void (*callback)(void* user, uintptr_t key, uintptr_t value), void* user) const;
    uint64_t Count() const;
    // The first entry at or after *key: the key is updated and the value slot's
    // address returned; null when none. FindNext takes the entry after *key.
    uintptr_t* FindFrom(uintptr_t* key) const;
    uintptr_t* FindNext(uintptr_t* key) const;
    // Drops the array without freeing it (its memory went with its heap).
    void Forget() { m_array = nullptr; }
    void FreeAll();

private:
    void* m_array = nullptr;
    Kestle::Allocator* m_heap;
};

} // namespace Engine
