#include "ostrel/core/refcountedobject.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"

namespace Ostrel {

// The count changes by compare-and-swap: the same rules as under the reference-count lock
// (saturation, last release destroys) without a lock round trip per job and packet. With
// the no-lock flag set (one thread) it is a plain read and write, as the skipped lock was.
RefCountedObject* RefCountedObject::AcquireRef() {
    uint16_t count = __atomic_load_n(&m_refCount, __ATOMIC_RELAXED);
    if (count == kSaturated)
        return this;
    if (IsNoLockFlagSet()) {
        __atomic_store_n(&m_refCount, static_cast<uint16_t>(count + 1), __ATOMIC_RELAXED);
    } else {
        while (!__atomic_compare_exchange_n(&m_refCount, &count, static_cast<uint16_t>(count + 1), true,
                                            __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
            if (count == kSaturated)
                return this;
        }
    }
    if (count + 1 == kSaturated)
        Log::Print(Log::kFatal, "RefCountedObject %p: reference count saturated at 65535; the object will never be freed",
                   static_cast<void*>(this));
    return this;
}

void RefCountedObject::ReleaseRef() {
    uint16_t count = __atomic_load_n(&m_refCount, __ATOMIC_ACQUIRE);
    if (IsNoLockFlagSet()) {
        if (count != kSaturated && count != 1)
            __atomic_store_n(&m_refCount, static_cast<uint16_t>(count - 1), __ATOMIC_RELAXED);
    } else {
        // The last holder destroys without writing 0: nobody else may still reach the object.
        while (count != kSaturated && count != 1 &&
               !__atomic_compare_exchange_n(&m_refCount, &count, static_cast<uint16_t>(count - 1), true,
                                            __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        }
    }
    if (count == 1)
        delete this;
}

// Read without the lock.
uint16_t RefCountedObject::GetRefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED); }

void RefCountedObject::SetRefCountForTest(uint16_t count) { __atomic_store_n(&m_refCount, count, __ATOMIC_RELAXED); }

} // namespace Ostrel
