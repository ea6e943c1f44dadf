#include "system/loading/loadingthread.h"

#include "kestle/containers/containerfault.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadcontext.h"
#include "engine/object/enginethreadcontext.h"
#include "system/loading/loading.h"

#include <new>

LoadingThread::~LoadingThread() {
    // Objects still waiting for deletion go with the thread.
    DeferredDelete entry{};
    while (m_deletes.Pop(entry))
        entry.destroy(entry.object);
    m_deletes.Release();
    m_normal.Release();
    m_priority.Release();
    m_free.Release();
    if (m_requests) {
        for (int32_t i = 0; i < kRequestCount; ++i)
            m_requests[i].~LoadingRequest();
        System::Memory::FreeBlock(m_requests);
    }
}

bool LoadingThread::Initialise() {
    if (m_requests)
        return true;
    // Both manual-reset: work starts clear, progress starts set.
    if (!m_work.Create(false, false) || !m_progress.Create(true, false))
        return false;
    void* block = System::Memory::AllocateArray(kRequestCount, sizeof(LoadingRequest), nullptr);
    if (!block)
        return false;
    if (!m_normal.Allocate(kNormalCapacity) || !m_priority.Allocate(kPriorityCapacity) ||
        !m_free.Allocate(kRequestCount)) {
        m_normal.Release();
        m_priority.Release();
        m_free.Release();
        System::Memory::FreeBlock(block);
        return false;
    }
    m_requests = static_cast<LoadingRequest*>(block);
    for (int32_t i = 0; i < kRequestCount; ++i)
        m_free.Push(new (&m_requests[i]) LoadingRequest());
    return true;
}

bool LoadingThread::Start() {
    if (LoadingControl::GetThread())
        return false;
    LoadingThread* thread = System::Memory::NewObject<LoadingThread>(nullptr);
    if (!thread)
        return false;
    if (!thread->Initialise() || !System::Thread::StartWithRole(thread, kRole, nullptr)) {
        System::Memory::DeleteObject(thread);
        return false;
    }
    LoadingControl::SetThread(thread);
    return true;
}

LoadingRequest* LoadingThread::TakeFreeRequest(bool wait) {
    LoadingRequest* request = nullptr;
    for (;;) {
        bool got;
        {
            Kestle::ScopedLock hold(&m_lock);
            got = m_free.Pop(request);
        }
        if (got)
            break;
        if (!wait)
            return nullptr;
        WaitForProgress();
    }
    request->sequence = m_sequence.fetch_add(1, std::memory_order_acq_rel) + 1;
    return request;
}

void LoadingThread::CompactNormalQueueLocked() {
    // Placeholders left by requests taken from the middle hold slots that no
    // live request needs; dropping them keeps the order of the rest.
    int32_t n = m_normal.Count();
    for (int32_t i = 0; i < n; ++i) {
        LoadingRequest* r = nullptr;
        m_normal.Pop(r);
        if (r)
            m_normal.Push(r);
    }
}

void LoadingThread::PushRequestLocked(LoadingRequest* request) {
    if (request->priority != 0 && m_priority.Push(request))
        return;
    // A full priority queue (102 slots) falls back to the normal queue, which
    // has room for every record once its placeholders are gone.
    if (m_normal.Push(request))
        return;
    CompactNormalQueueLocked();
    m_normal.Push(request);
}

void LoadingThread::SubmitRequest(LoadingRequest* request) {
    Kestle::ScopedLock hold(&m_lock);
    PushRequestLocked(request);
    m_work.Set();
}

void LoadingThread::QueueCallback(LoadingCallback callback, void* user) {
    LoadingRequest* request = TakeFreeRequest(true);
    request->callback = callback;
    request->kind = LoadingRequest::kKindCallback;
    request->user = user;
    SubmitRequest(request);
}

bool LoadingThread::HasFreeRequests(uint32_t n) {
    Kestle::ScopedLock hold(&m_lock);
    return uint32_t(m_free.Count()) >= n;
}

int32_t LoadingThread::GetFreeRequestCount() {
    Kestle::ScopedLock hold(&m_lock);
    return m_free.Count();
}

void LoadingThread::WaitUntilIdle() {
    for (;;) {
        bool idle;
        {
            Kestle::ScopedLock hold(&m_lock);
            idle = m_normal.Count() <= 0 && m_priority.Count() <= 0 && !m_current;
        }
        if (idle)
            break;
        WaitForProgress();
    }
    LoadingControl::PublishPending();
}

void LoadingThread::ReleaseWaiters() {
    m_completedSequence.store(kAllCompleted, std::memory_order_release);
    m_progress.Set();
}

void LoadingThread::ReleaseDeferredDeletes() {
    int32_t pending = m_pendingDeletions.exchange(0, std::memory_order_acq_rel);
    if (pending == 0)
        return;
    m_releasedDeletions.fetch_add(pending, std::memory_order_acq_rel);
    m_work.Set();
}

void LoadingThread::WaitForDeletes() {
    while (m_releasedDeletions.load(std::memory_order_acquire) != 0 ||
           m_deletionPhase.load(std::memory_order_acquire) != 0)
        Kestle::Sleep(1);
}

bool LoadingThread::Stop() {
    WaitForDeletes();
    m_stop.store(1, std::memory_order_release);
    m_work.Set();
    return Join(kInfinite);
}

void LoadingThread::RecycleRequest(LoadingRequest* request) {
    request->callback = nullptr;
    request->kind = LoadingRequest::kKindLoad;
    request->user = nullptr;
    request->priority = 0;
    request->cancelled = 0;
    Kestle::ScopedLock hold(&m_lock);
    m_free.Push(request);
}

bool LoadingThread::QueueRequest(LoadingCallback completion, void* user, int32_t priority) {
    LoadingRequest* request = TakeFreeRequest(false);
    if (!request)
        return false;
    request->callback = completion;
    request->kind = LoadingRequest::kKindLoad;
    request->user = user;
    request->priority = priority;
    m_outstandingLoads.fetch_add(1, std::memory_order_acq_rel);
    SubmitRequest(request);
    return true;
}

void LoadingThread::LoadAndWait(LoadingCallback completion, void* user) {
    LoadingRequest* request = TakeFreeRequest(true);
    const uint32_t sequence = request->sequence;
    request->callback = completion;
    request->kind = LoadingRequest::kKindLoad;
    request->user = user;
    m_outstandingLoads.fetch_add(1, std::memory_order_acq_rel);
    SubmitRequest(request);
    // The completed sequence alone could pass this request's number early: a
    // priority request taken later may finish first. The record's own finished
    // number decides; ReleaseWaiters still ends the wait.
    while (request->finishedSequence.load(std::memory_order_acquire) < sequence &&
           m_completedSequence.load(std::memory_order_acquire) != kAllCompleted)
        WaitForProgress();
    LoadingControl::PublishPending();
}

bool LoadingThread::DeferDeleteEntry(const DeferredDelete& entry) {
    Kestle::ScopedLock hold(&m_lock);
    bool queued = !m_deletes.IsFull() || m_deletes.SetCapacity(m_deletes.Capacity() + kDeleteGrowth, true);
    queued = queued && m_deletes.Push(entry);
    if (!queued) {
        m_leakedDeletions.fetch_add(1, std::memory_order_acq_rel);
        KV_CONTAINER_ASSERT(queued);
        return false;
    }
    m_pendingDeletions.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void LoadingThread::FreeObjectStorage(void* object) {
    System::Memory::FreeObjectStorageAuto(object);
}

LoadingRequest* LoadingThread::TakeNextRequest() {
    Kestle::ScopedLock hold(&m_lock);
    if (m_current)
        return nullptr;
    LoadingRequest* request = nullptr;
    if (!m_priority.Pop(request)) {
        // Null entries are placeholders of requests taken from the middle.
        while (m_normal.Pop(request) && !request) {
        }
    }
    // Taken and published as current under one lock, so that WaitUntilIdle
    // never sees the request in neither place.
    m_current = request;
    return request;
}

void LoadingThread::FinishRequest(LoadingRequest* request) {
    if (request->kind != LoadingRequest::kKindCallback)
        m_outstandingLoads.fetch_sub(1, std::memory_order_acq_rel);
    int32_t sequence = int32_t(request->sequence);
    request->finishedSequence.store(request->sequence, std::memory_order_release);
    RecycleRequest(request);
    // After ReleaseWaiters the completed sequence stays at its maximum, so a
    // waiter woken late still sees every wait ended.
    int32_t seen = m_completedSequence.load(std::memory_order_acquire);
    while (seen != kAllCompleted &&
           !m_completedSequence.compare_exchange_weak(seen, sequence, std::memory_order_acq_rel))
    {
    }
    {
        Kestle::ScopedLock hold(&m_lock);
        m_current = nullptr;
    }
    m_progress.Set();
}

void LoadingThread::RunRequestPhase() {
    m_progress.Reset();
    while (!IsStopping()) {
        LoadingRequest* request = TakeNextRequest();
        if (!request)
            break;
        if (!request->cancelled && request->callback)
            request->callback(request->user);
        FinishRequest(request);
    }
    m_progress.Set();
}

void LoadingThread::RunDeletionPhase() {
    m_deletionPhase.store(1, std::memory_order_release);
    int32_t released = m_releasedDeletions.exchange(0, std::memory_order_acq_rel);
    for (int32_t i = 0; i < released; ++i) {
        DeferredDelete entry{};
        bool got;
        {
            Kestle::ScopedLock hold(&m_lock);
            got = m_deletes.Pop(entry);
        }
        if (!got)
            break;
        entry.destroy(entry.object);
    }
    m_deletionPhase.store(0, std::memory_order_release);
}

void LoadingThread::ThreadRun() {
    // Loads bind objects before they are published; this thread must see them.
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    while (!IsStopping()) {
        m_work.Wait();
        m_work.Reset();
        if (IsStopping())
            break;
        RunDeletionPhase();
        RunRequestPhase();
    }
    // A request still current when the stop came goes back to the pool.
    LoadingRequest* current;
    {
        Kestle::ScopedLock hold(&m_lock);
        current = m_current;
    }
    if (current)
        FinishRequest(current);
    if (LoadingCallback end = m_endCallback.load(std::memory_order_acquire))
        end(m_endUser.load(std::memory_order_acquire));
}

void LoadingThread::SetThreadCallbacks(LoadingCallback start, LoadingCallback end, void* user) {
    m_endUser.store(user, std::memory_order_release);
    m_endCallback.store(end, std::memory_order_release);
    if (start)
        QueueCallback(start, user);
}
