#include "vesk/api/globalobject.h"

#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"

#include <new>

namespace Vesk {

GlobalObject* GlobalObject::Create() {
    void* storage = VeskSystem::HostAlloc(sizeof(GlobalObject), 8, nullptr);
    if (storage == nullptr)
        return nullptr;
    auto* object = new (storage) GlobalObject();
    // Without a page allocator there is no registry and every block is the host's.
    object->m_pageRegistry = PageRegistry::Acquire();
    return object;
}

void GlobalObject::Destroy(GlobalObject* object) {
    if (object == nullptr)
        return;
    if (object->m_pageRegistry)
        PageRegistry::ReleaseReference();
    object->~GlobalObject();
    VeskSystem::HostFree(object);
}

} // namespace Vesk
