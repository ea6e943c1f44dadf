#pragma once
// A base that gives T its own allocation from a per-class free list. The pool is made
// on the first allocation or free of a T (one thread creates it through a state word,
// the others wait in 1 ms steps), lives for the process and never gives memory back;
// the most recently freed block is handed out first. Blocks on the free list are
// poisoned for AddressSanitizer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "qv/common/asanpoison.h"
#include "qv/common/assert.h"
#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"

namespace qv::common {

// Waits 1 ms (the platform's sleep, kept out of this header).
void PoolCreationPause();

template <typename T>
class Pooled {
public:
    enum : uint32_t { kNotCreated = 0, kBeingCreated = 1, kReady = 2 };

    static void* operator new(size_t size)
    {
        // Every block is exactly one T; a larger derived class must not use this pool.
        QV_ASSERT(size == sizeof(T));
        EnsurePool();
        MutexLock lock(*thePool.myMutex);
        if (thePool.myFreeList->Count() > 0) {
            T* block = thePool.myFreeList->RemoveLast();
            QV_UNPOISON(block, sizeof(T));
            return block;
        }
        return new unsigned char[sizeof(T)];
    }

    static void operator delete(void* block)
    {
        if (!block)
            return;
        EnsurePool();
        MutexLock lock(*thePool.myMutex);
        thePool.myFreeList->Add(static_cast<T*>(block));
        QV_POISON(block, sizeof(T));
    }

    // Blocks waiting on the free list; a pool not yet made has none.
    static int GetFreeCount()
    {
        if (thePool.myState.load(std::memory_order_acquire) != kReady)
            return 0;
        MutexLock lock(*thePool.myMutex);
        return thePool.myFreeList->Count();
    }
    // How many threads made the pool parts (1 once made): for tests of the creation race.
    static int GetCreationCount() { return thePool.myCreations.load(std::memory_order_acquire); }

protected:
    ~Pooled() = default;

private:
    struct Pool {
        std::atomic<uint32_t> myState{kNotCreated};
        std::atomic<int> myCreations{0};
        Mutex* myMutex = nullptr;
        HybridArray<T*, 0>* myFreeList = nullptr;
    };

    static void EnsurePool()
    {
        if (thePool.myState.load(std::memory_order_acquire) == kReady)
            return;
        for (;;) {
            uint32_t expected = kNotCreated;
            if (thePool.myState.compare_exchange_strong(expected, kBeingCreated, std::memory_order_acq_rel)) {
                thePool.myMutex = new Mutex;
                thePool.myFreeList = new HybridArray<T*, 0>;
                thePool.myCreations.fetch_add(1, std::memory_order_relaxed);
                thePool.myState.store(kReady, std::memory_order_release);
                return;
            }
            if (expected == kReady)
                return;
            QV_ASSERT(expected == kBeingCreated);
            PoolCreationPause();
        }
    }

    // Constant-initialised: nothing runs at load time; the parts are made on first use.
    static inline Pool thePool;
};

} // namespace qv::common
