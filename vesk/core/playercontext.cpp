#include "vesk/core/playercontext.h"

#include "vesk/render/hashtable.h"
#include "vesk/script/nametable.h"
#include "vesk/system/playermemory.h"

#include <new>

namespace Vesk {

PlayerContext::~PlayerContext() { FreeNames(); }

bool PlayerContext::InitNames() {
    if (names != nullptr)
        return true;
    void* tableBlock = Allocate(sizeof(NameTable));
    void* mapBlock = Allocate(sizeof(IntegerHashTable));
    if (tableBlock == nullptr || mapBlock == nullptr) {
        Free(tableBlock);
        Free(mapBlock);
        return false;
    }
    auto* map = new (mapBlock) IntegerHashTable();
    if (!map->Create(allocator, 61)) {
        map->~IntegerHashTable();
        Free(mapBlock);
        Free(tableBlock);
        return false;
    }
    names = new (tableBlock) NameTable(this);
    numericNames = map;
    return true;
}

void PlayerContext::FreeNames() {
    if (numericNames != nullptr) {
        numericNames->~IntegerHashTable();
        Free(numericNames);
        numericNames = nullptr;
    }
    if (names != nullptr) {
        names->~NameTable();
        Free(names);
        names = nullptr;
    }
}

void* PlayerContext::Allocate(size_t bytes) const { return PlayerMemory::Allocate(allocator, nullptr, bytes); }

void PlayerContext::Free(void* block) { PlayerMemory::Free(block); }

} // namespace Vesk
