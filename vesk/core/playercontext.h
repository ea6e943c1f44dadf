#pragma once
// The per-player shared context that byte strings and names are bound to: the
// allocator every text of the player comes from, the interned-name table and the
// map from integer values to their numeric names.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class IntegerHashTable;
class NameTable;
class SmallObjectHeap;

class PlayerContext {
public:
    explicit PlayerContext(SmallObjectHeap* heap) : allocator(heap) {}
    ~PlayerContext();
    PlayerContext(const PlayerContext&) = delete;
    PlayerContext& operator=(const PlayerContext&) = delete;

    // Makes the name table and the numeric map; false without memory (then neither).
    bool InitNames();
    // Frees both; every name must have been released before.
    void FreeNames();

    void* Allocate(size_t bytes) const;
    static void Free(void* block);

    SmallObjectHeap* allocator;
    NameTable* names = nullptr;
    IntegerHashTable* numericNames = nullptr;
};

} // namespace Vesk
