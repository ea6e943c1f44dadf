#pragma once
// The objects the data loader has read so far, by object id. Emptied by the
// data loader after each request; read and written by the loading thread only.

#include "engine/object/judylarray.h"
#include "engine/object/propertytype.h"

class LoadedObjectMap {
public:
    static LoadedObjectMap* Get() { return s_instance; }
    static LoadedObjectMap* Create();
    static void Destroy();

    // False when out of memory.
    bool Enter(ObjectID id, void* object);
    void* Find(ObjectID id) const { return reinterpret_cast<void*>(m_map.Get(id)); }
    void Clear() { m_map.FreeAll(); }
    uint64_t Count() const { return m_map.Count(); }

    LoadedObjectMap();

private:
    static LoadedObjectMap* s_instance;
    Engine::JudyLArray m_map;
};
