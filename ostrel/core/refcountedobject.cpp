#include "ostrel/core/refcountedobject.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"

namespace Ostrel {

RefCountedObject* RefCountedObject::AcquireRef() {
    bool saturatedNow = false;
    {
        ScopedCS hold(GetRefCountLock());
        uint16_t count = __atomic_load_n(&m_refCount, __ATOMIC_RELAXED);
        if (count != kSaturated) {
            __atomic_store_n(&m_refCount, static_cast<uint16_t>(count + 1), __ATOMIC_RELAXED);
            saturatedNow = count + 1 == kSaturated;
        }
    }
    if (saturatedNow)
        Log::Print(Log::kFatal, "RefCountedObject %p: reference count saturated at 65535; the object will never be freed",
                   static_cast<void*>(this));
    return this;
}

void RefCountedObject::ReleaseRef() {
    bool last;
    {
        ScopedCS hold(GetRefCountLock());
        uint16_t count = __atomic_load_n(&m_refCount, __ATOMIC_RELAXED);
        if (count == kSaturated)
            return;
        last = count == 1;
        if (!last)
            __atomic_store_n(&m_refCount, static_cast<uint16_t>(count - 1), __ATOMIC_RELAXED);
    }
    if (last)
        delete this;
}

// Read without the lock.
uint16_t RefCountedObject::GetRefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED); }

void RefCountedObject::SetRefCountForTest(uint16_t count) { __atomic_store_n(&m_refCount, count, __ATOMIC_RELAXED); }

} // namespace Ostrel
