#pragma once
// Holds a critical section for the lifetime of a scope; a null lock does nothing.

#include "kestle/thread/criticalsection.h"

namespace Kestle {

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* lock) : m_lock(lock) {
        if (m_lock)
            m_lock->Enter();
    }
    ~ScopedLock() {
        if (m_lock)
            m_lock->Leave();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* m_lock;
};

} // namespace Kestle
