#include "kestle/thread/readwritelock.h"

#include "kestle/thread/scopedlock.h"
#include "platform/sync/recursivelock.h"

namespace Kestle {

void ReadWriteLock::AcquireRead() {
    m_lock->Enter();
    ++m_waitingReaders;
    // A reader that arrives while a writer waits queues behind it: one wait, until
    // the next broadcast to readers.
    if (m_waitingWriters > 0)
        m_readers.Wait(m_lock);
    while (m_state < 0)
        m_readers.Wait(m_lock);
    ++m_state;
    --m_waitingReaders;
    m_lock->Leave();
}

void ReadWriteLock::ReleaseRead() {
    m_lock->Enter();
    if (m_state > 0)
        --m_state;
    const bool free = m_state == 0;
    m_lock->Leave();
    if (free && m_writers.Waiters() > 0)
        m_writers.Signal();
}

void ReadWriteLock::AcquireWrite() {
    const uint32_t self = Platform::Sync::CurrentThreadId();
    m_lock->Enter();
    if (m_owner != self) {
        ++m_waitingWriters;
        while (m_state != 0)
            m_writers.Wait(m_lock);
        --m_waitingWriters;
        m_owner = self;
    }
    --m_state;
    m_lock->Leave();
}

void ReadWriteLock::ReleaseWrite() {
    m_lock->Enter();
    ++m_state;
    if (m_state < 0) {
        m_lock->Leave();
        return;
    }
    m_owner = kNoOwner;
    const bool readersWait = m_waitingReaders > 0;
    m_lock->Leave();
    // Waiting readers go first; otherwise one writer.
    if (readersWait)
        m_readers.Broadcast();
    else
        m_writers.Signal();
}

void ReadWriteLock::DowngradeToRead() {
    m_lock->Enter();
    const bool readersWait = m_waitingReaders > 0;
    m_state = 1;
    m_owner = kNoOwner;
    m_lock->Leave();
    if (readersWait && m_readers.Waiters() > 0)
        m_readers.Broadcast();
}

void ReadWriteLock::UpgradeToWrite() {
    m_lock->Enter();
    if (m_state > 1) {
        ++m_waitingWriters;
        --m_state;
        while (m_state != 0)
            m_writers.Wait(m_lock);
        --m_waitingWriters;
    }
    m_state = -1;
    m_owner = Platform::Sync::CurrentThreadId();
    m_lock->Leave();
}

int32_t ReadWriteLock::State() {
    ScopedLock hold(m_lock);
    return m_state;
}

int32_t ReadWriteLock::WaitingWriters() {
    ScopedLock hold(m_lock);
    return m_waitingWriters;
}

int32_t ReadWriteLock::WaitingReaders() {
    ScopedLock hold(m_lock);
    return m_waitingReaders;
}

uint32_t ReadWriteLock::Owner() {
    ScopedLock hold(m_lock);
    return m_owner;
}

} // namespace Kestle
