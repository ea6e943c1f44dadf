#include "engine/fastload/loadedobjectmap.h"

#include "kestle/memory/memalloc.h"

#include <new>

LoadedObjectMap* LoadedObjectMap::s_instance = nullptr;

LoadedObjectMap::LoadedObjectMap() : m_map(System::Memory::LoadHeap) {}

LoadedObjectMap* LoadedObjectMap::Create() {
    if (s_instance)
        return s_instance;
    void* memory = System::Memory::AllocateBlockAligned(sizeof(LoadedObjectMap), alignof(LoadedObjectMap));
    s_instance = memory ? new (memory) LoadedObjectMap() : nullptr;
    return s_instance;
}

void LoadedObjectMap::Destroy() {
    LoadedObjectMap* map = s_instance;
    s_instance = nullptr;
    if (map) {
        map->~LoadedObjectMap();
        System::Memory::FreeBlock(map);
    }
}

bool LoadedObjectMap::Enter(ObjectID id, void* object) { return m_map.Set(id, reinterpret_cast<uintptr_t>(object)); }
