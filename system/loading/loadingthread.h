#pragma once
// The engine's one loading thread (role 2): other threads take a request record
// from its pool and submit it, queue callbacks to run on it, and hand it objects
// whose deletion must wait until no reader can still see them. Its queues and
// pool sit behind one recursive lock; its counters change only atomically.
//
// Lock order: the handle manager's outer lock, this lock, the handle manager's
// inner lock. Nothing here takes another lock while holding this one.

#include "kestle/containers/ringqueue.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/event.h"
#include "kestle/thread/systemthread.h"

#include <atomic>
#include <cstdint>
#include <new>

using LoadingCallback = void (*)(void* user);

struct LoadingRequest {
    static constexpr int32_t kKindLoad = 0;
    static constexpr int32_t kKindCallback = 3;

    // Run with the user pointer: the work of a callback request, the
    // completion of a load request.
    LoadingCallback callback = nullptr;
    int32_t kind = kKindLoad;
    void* user = nullptr;
    uint32_t sequence = 0;
    // Not 0: the request goes to the priority queue.
    int32_t priority = 0;
    uint8_t cancelled = 0;
    // Sequence number of the last request this record finished (or cancelled);
    // kept across recycling, so a waiter knows its request is done once this
    // reaches its number, whatever became of the record since.
    std::atomic<uint32_t> finishedSequence{0};
};

class LoadingThread : public System::Thread {
public:
    static constexpr int32_t kRole = 2;
    static constexpr int32_t kRequestCount = 1024;
    static constexpr int32_t kNormalCapacity = 1024;
    static constexpr int32_t kPriorityCapacity = 102;
    // The deferred-deletion queue grows by this many entries when full.
    static constexpr int32_t kDeleteGrowth = 1024;
    // Completed sequence after ReleaseWaiters: ends every wait for a sequence.
    static constexpr int32_t kAllCompleted = 0x7FFFFFFF;

    LoadingThread() = default;
    ~LoadingThread() override;

    // Creates the events and allocates the request block and the queues; false
    // when that fails (the object can then only be destroyed).
    bool Initialise();

    // Creates, initialises and starts the one loading thread and installs it as
    // the global one. False (and nothing installed) on failure.
    static bool Start();

    // Null without waiting when the pool is empty (no sequence number used up);
    // with wait, blocks until the thread recycles a record. Never wait on the
    // loading thread itself.
    LoadingRequest* TakeFreeRequest(bool wait);
    void SubmitRequest(LoadingRequest* request);
    void QueueCallback(LoadingCallback callback, void* user);
    bool HasFreeRequests(uint32_t n);
    // Returns once no request is queued or current, after publishing the
    // handle manager's pending containers.
    void WaitUntilIdle();
    bool IsBusy() const { return m_outstandingLoads.load(std::memory_order_acquire) != 0; }
    bool IsDeleting() const { return m_deletionPhase.load(std::memory_order_acquire) != 0; }
    bool IsStopping() const { return m_stop.load(std::memory_order_acquire) != 0; }
    void SignalWork() { m_work.Set(); }
    void WaitForProgress() { m_progress.Wait(); }
    void ReleaseWaiters();
    void ReleaseDeferredDeletes();
    void WaitForDeletes();
    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }
    // Finishes the current pass and joins the thread; the join's result.
    bool Stop();

    // Per-thread set-up and clean-up that must run on this thread: start runs as
    // the next callback request, end once the thread's loop has ended.
    void SetThreadCallbacks(LoadingCallback start, LoadingCallback end, void* user);

    // Resets the record and returns it to the pool.
    void RecycleRequest(LoadingRequest* request);

    // Global load entry (the least the data loader needs): takes a record
    // without waiting and refuses (false) when the pool is empty; otherwise
    // counts one outstanding load and submits it. The completion runs on the
    // loading thread.
    bool QueueRequest(LoadingCallback completion, void* user, int32_t priority);
    // Queues a load taken with waiting and returns once it has finished (or
    // ReleaseWaiters was called), then publishes the pending containers.
    void LoadAndWait(LoadingCallback completion, void* user);

    // Hands the object over for deletion on this thread after the next
    // ReleaseDeferredDeletes. Its storage must come from the memory interface.
    // When the queue cannot grow the object is kept alive and counted as leaked
    // (false): the caller holds the loading and handle-manager locks, so it
    // must never run a destructor there.
    template <typename T>
    bool DeferDelete(T* object) {
        return DeferDeleteEntry(DeferredDelete{object, &DestroyObject<T>});
    }

    int32_t GetCompletedSequence() const { return m_completedSequence.load(std::memory_order_acquire); }
    int32_t GetPendingDeletions() const { return m_pendingDeletions.load(std::memory_order_acquire); }
    int32_t GetLeakedDeletions() const { return m_leakedDeletions.load(std::memory_order_acquire); }
    int32_t GetFreeRequestCount();
    bool HasWork() { return m_work.IsSignalled(); }

protected:
    void ThreadRun() override;

private:
    friend struct LoadingThreadTestAccess;

    struct DeferredDelete {
        void* object;
        void (*destroy)(void* object);
    };

    template <typename T>
    static void DestroyObject(void* object) {
        T* typed = static_cast<T*>(object);
        typed->~T();
        FreeObjectStorage(typed);
    }
    static void FreeObjectStorage(void* object);

    bool DeferDeleteEntry(const DeferredDelete& entry);
    // Pushes under the lock; a full queue first loses its placeholders, a
    // full priority queue falls back to the normal queue.
    void PushRequestLocked(LoadingRequest* request);
    void CompactNormalQueueLocked();
    LoadingRequest* TakeNextRequest();
    void FinishRequest(LoadingRequest* request);
    void RunDeletionPhase();
    void RunRequestPhase();

    Kestle::RingQueue<LoadingRequest*> m_normal;
    Kestle::RingQueue<LoadingRequest*> m_priority;
    Kestle::RingQueue<LoadingRequest*> m_free;
    LoadingRequest* m_requests = nullptr;  // the block of kRequestCount records
    LoadingRequest* m_current = nullptr;   // guarded by the lock
    Kestle::CriticalSection m_lock;
    Kestle::Event m_work;
    Kestle::Event m_progress;
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<int32_t> m_completedSequence{0};
    std::atomic<int32_t> m_outstandingLoads{0};
    Kestle::RingQueue<DeferredDelete> m_deletes;
    std::atomic<int32_t> m_releasedDeletions{0};
    std::atomic<int32_t> m_pendingDeletions{0};
    std::atomic<int32_t> m_deletionPhase{0};
    std::atomic<int32_t> m_leakedDeletions{0};
    std::atomic<uint8_t> m_stop{0};
    std::atomic<LoadingCallback> m_endCallback{nullptr};
    std::atomic<void*> m_endUser{nullptr};
};
