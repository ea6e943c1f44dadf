#pragma once
// Holds the dispatch lock of the current core's scheduler for a scope; nothing without a
// core. Honours the no-lock flag like every middleware lock.

#include "ostrel/core/core.h"
#include "ostrel/core/mutexprimitive.h"

namespace Ostrel {

class ScopedDispatchLock {
public:
    ScopedDispatchLock() : m_lock(GetDispatchLock()) {
        if (m_lock)
            m_lock->Enter();
    }
    ~ScopedDispatchLock() {
        if (m_lock)
            m_lock->Leave();
    }
    ScopedDispatchLock(const ScopedDispatchLock&) = delete;
    ScopedDispatchLock& operator=(const ScopedDispatchLock&) = delete;

private:
    MutexPrimitive* m_lock;
};

} // namespace Ostrel
