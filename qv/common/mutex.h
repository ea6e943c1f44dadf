#pragma once
// The library's recursive lock: it knows its owner and its depth, so misuse (releasing
// a lock that is not held, using one after its destruction, shutting a connection down
// while holding its lock) is caught by an invariant check instead of corrupting state.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qv::common {

class Mutex {
public:
    // Depth written by the destructor; a later Unlock is an invariant violation.
    static constexpr uint32_t kRetiredCount = 0xFEEEFEEEu;

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // The owner's thread id, 0 when free.
    uint32_t GetOwnerThread() const { return myOwnerThread.load(std::memory_order_relaxed); }
    bool IsHeldByCurrentThread() const;

private:
    std::recursive_mutex myLock;
    uint32_t myLockCount = 0;
    std::atomic<uint32_t> myOwnerThread{0};
};

class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : myMutex(&mutex) { mutex.Lock(); }
    ~MutexLock() { Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock()
    {
        if (myMutex) {
            myMutex->Unlock();
            myMutex = nullptr;
        }
    }

private:
    Mutex* myMutex;
};

} // namespace qv::common
