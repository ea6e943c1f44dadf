#pragma once
// A pool of identical worker threads: each calls the pool's work step in a loop until the
// pool is stopped. Stop waits for every thread, so it must not be called from a worker.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdint>

namespace Ostrel {

class ObjectThreadRoot;

class WorkerThreads : public RootObject {
public:
    enum State : uint32_t { kRunning = 0, kStopping = 1, kStopped = 2 };

    WorkerThreads();
    ~WorkerThreads() override;

    virtual void OnThreadStart() {}
    virtual void OnThreadEnd() {}
    virtual void WorkStep() = 0;

    // False unless stopped. Each thread is named "WorkerThread ID n" in start order.
    bool Start(uint32_t count);
    // False unless running.
    bool Stop();
    uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    uint32_t GetThreadCount() const;
    ObjectThreadRoot* GetThread(uint32_t index) const;
    // The worker loop each thread runs.
    uint32_t Loop(int argument);

private:
    mutable MutexPrimitive m_lock;
    std::atomic<uint32_t> m_state{kStopped};
    qVector<ObjectThreadRoot*> m_threads;
};

} // namespace Ostrel
