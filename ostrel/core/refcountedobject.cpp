#include "ostrel/core/refcountedobject.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/mutexprimitive.h"

namespace Ostrel {

RefCountedObject* RefCountedObject::AcquireRef() {
    ScopedCS hold(GetRefCountLock());
    __atomic_add_fetch(&m_refCount, 1, __ATOMIC_RELAXED);
    return this;
}

void RefCountedObject::ReleaseRef() {
    bool last;
    {
        ScopedCS hold(GetRefCountLock());
        last = __atomic_load_n(&m_refCount, __ATOMIC_RELAXED) == 1;
        if (!last)
            __atomic_sub_fetch(&m_refCount, 1, __ATOMIC_RELAXED);
    }
    if (last)
        delete this;
}

// Read without the lock.
uint16_t RefCountedObject::GetRefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED); }

} // namespace Ostrel
