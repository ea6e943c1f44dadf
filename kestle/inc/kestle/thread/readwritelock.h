#pragma once
// A reader-writer lock that prefers writers: a reader that arrives while a writer
// waits queues behind it. The writing thread may take the write hold again
// (each AcquireWrite needs its ReleaseWrite). Read holds are not re-entrant: a
// thread that reads again while a writer waits deadlocks, so callers never nest
// reads, and never ask for a write hold while reading (use UpgradeToWrite).

#include "kestle/thread/conditionvariable.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

namespace Kestle {

class ReadWriteLock {
public:
    ReadWriteLock() : m_lock(&m_section) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void AcquireRead();
    void ReleaseRead();
    void AcquireWrite();
    void ReleaseWrite();
    // The caller's write hold (however nested) becomes one read hold.
    void DowngradeToRead();
    // The caller's single read hold becomes a write hold, once the other readers
    // have left.
    void UpgradeToWrite();

    // Snapshots for tests and diagnostics.
    int32_t State();
    int32_t WaitingWriters();
    int32_t WaitingReaders();
    uint32_t Owner();

private:
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

    CriticalSection* m_lock;
    CriticalSection m_section;
    uint32_t m_owner = kNoOwner;
    int32_t m_state = 0;
    int32_t m_waitingReaders = 0;
    int32_t m_waitingWriters = 0;
    ConditionVariable m_readers;
    ConditionVariable m_writers;
};

} // namespace Kestle
