#pragma once
// Library-wide: which resource serves the data the core was lent, so that the
// core can give it back by the data's own pointer.

#include "vesk/system/criticallock.h"
#include "vesk/system/orderedmap.h"

namespace Vesk {

class Resource;

class DataIndex {
public:
    DataIndex();
    ~DataIndex();
    DataIndex(const DataIndex&) = delete;
    DataIndex& operator=(const DataIndex&) = delete;

    // Retains resource for one lending of key; false without memory.
    bool Add(const void* key, Resource* resource);
    // Drops one reference of the resource serving key (outside the index lock).
    void Release(const void* key);
    // The resource is going: its entries go too.
    void Forget(const Resource* resource);
    uint32_t Count();

    static DataIndex* Current();
    static void Publish(DataIndex* index);
    static void ForgetResource(const Resource* resource);

private:
    CriticalLock m_lock;
    OrderedMap<const void*, Resource*> m_entries;
};

} // namespace Vesk
