#pragma once
// Runs the middleware's jobs. Jobs are filed by state into a timed queue of Waiting jobs
// ordered by due time, a first-in first-out ready queue, a suspended queue, and a list of
// always-run jobs that run on every dispatch. Work happens only inside Dispatch, called
// once per frame by the application (or by a worker thread when the core runs threaded).
//
// Lock order: the core lock (only for jobs that need it), then the dispatch lock (8), then
// the queue lock (16). A job runs under the dispatch lock; both locks are recursive, so a
// running job may queue, delete or complete jobs on the dispatching thread.

#include "ostrel/core/callpolicy.h"
#include "ostrel/core/eventhandler.h"
#include "ostrel/core/job.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/profilingstopwatch.h"
#include "ostrel/core/profilingunit.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/core/watermark.h"

#include <cstdint>

namespace Ostrel {

class TraceLog;
class WorkerThreads;

class Scheduler : public RootObject {
public:
    static constexpr uint32_t kDispatchLockNumber = 8;
    static constexpr uint32_t kQueueLockNumber = 16;
    enum DispatchFlags : uint32_t { kWaitForWork = 1, kAlwaysRunOnly = 2 };
    static constexpr uint32_t kLongDelay = 1000;

    explicit Scheduler(uint32_t lockNumber = kDispatchLockNumber);
    // Stops the worker thread; jobs still queued are not run, but their references are released.
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes over one reference from the caller.
    void Queue(Job* job, bool toFront = false);
    bool DeleteJob(Job* job);
    bool HasJob(Job* job);
    uint32_t GetTotalQueueSize();
    // The caller's reference is handed over.
    void AddAlwaysRun(Job* job);
    void RemoveAlwaysRun(Job* job);

    void Dispatch(uint32_t timeout, uint32_t flags);
    void WaitUntilEmpty();
    void Dump(uint32_t flags);

    // The scheduler of the calling thread's current instance: its core's; without a core,
    // the one SetCurrent named, which stands for instance 0 (a scheduler without a core).
    static Scheduler* GetCurrent();
    static void SetCurrent(Scheduler* scheduler);
    static void DispatchCurrent(uint32_t timeout);
    // Every valid instance in turn (each made current for the call, the caller's current
    // instance put back), or the current one only with the multi-instance mode off.
    static void DispatchAll(uint32_t timeout);
    static void SetMultiInstanceDispatch(bool on);
    static void RunAlwaysRunNow();

    bool StartThreads();
    bool StopThreads();
    uint32_t GetThreadCount() const;
    bool HasThreads() const { return GetThreadCount() == 1; }
    void SetAffinity(uint64_t mask);
    bool IsDispatchingThread() const { return m_policy.IsCurrentThread(); }
    const SingleThreadCallPolicy& GetCallPolicy() const { return m_policy; }

    void SetLogJobs(bool on) { m_logJobs = on; }
    bool GetLogJobs() const { return m_logJobs; }
    void SetEarlyReady(bool on) { m_earlyReady = on; }

    MutexPrimitive& GetDispatchLock() { return m_dispatchLock; }
    MutexPrimitive& GetQueueLock() { return m_queueLock; }
    WaterMark& GetJobsWaterMark() { return m_jobs; }
    WaterMark& GetBusyRatioWaterMark() { return m_busyRatio; }
    ProfilingUnit& GetJobProcessingUnit() { return m_jobProcessing; }
    ProfilingUnit& GetDispatchUnit() { return m_dispatchUnit; }
    bool HasDispatchedOnce() const { return m_dispatchedOnce; }
    uint32_t GetInstanceIndex() const { return m_instanceIndex; }

    // The worker thread's work step.
    void WorkStep() { Dispatch(100, kWaitForWork); }

private:
    struct JobList {
        Job* head = nullptr;
        Job* tail = nullptr;
        uint32_t count = 0;
        void PushBack(Job* job);
        void PushFront(Job* job);
        void Unlink(Job* job);
        bool Contains(const Job* job) const;
    };
    // Each entry carries the number of its filing, so that a job re-filed Waiting inside a
    // dispatch waits for the next one (a step looping on Wait(0) cannot hold a dispatch).
    struct TimedEntry {
        Job* job;
        uint64_t filing;
    };
    using TimedQueue =
        std::multimap<uint64_t, TimedEntry, std::less<uint64_t>, qAllocator<std::pair<const uint64_t, TimedEntry>>>;

    void TraceJob(const char* verb, Job* job);
    void PrintJobTrace(const char* verb, Job* job);
    void ReleaseJob(Job* job);
    // Entries filed at or after filingLimit are left for a later dispatch. now: a clock
    // reading taken just before, or 0 to take one; it returns the reading used.
    bool ProcessTimedAndSuspended(uint64_t filingLimit, uint64_t& now);
    void ProcessJob(Job* job, const Time& deadline);
    void RunAlwaysRun(const Time& deadline);
    // now as above; returns the clock reading that ended the run, or 0 when a job ran after it.
    uint64_t RunUntilDeadline(const Time& deadline, uint64_t now);

    Job* m_current = nullptr;
    bool m_currentToRun = false;
    WorkerThreads* m_workers = nullptr;
    EventHandler m_events;
    Waiter* m_event;
    MutexPrimitive m_dispatchLock;
    MutexPrimitive m_queueLock;
    JobList m_ready;
    JobList m_suspended;
    JobList m_alwaysRun;
    TimedQueue m_timed;
    uint64_t m_filings = 0;
    bool m_earlyReady = false;
    WaterMark m_jobs;
    WaterMark m_busyRatio;
    ProfilingUnit m_jobProcessing;
    uint64_t m_lastStart = 0;
    uint64_t m_lastEnd = 0;
    uint32_t m_instanceIndex;
    SingleThreadCallPolicy m_policy;
    ProfilingUnit m_dispatchUnit;
    ProfilingStopwatch m_stopwatch;
    bool m_dispatchedOnce = false;
    bool m_logJobs = false;
    // The process's trace log, looked up once: every job step asks it whether to trace.
    TraceLog* m_traceLog;
};

// The online services' once-per-frame call: everything ready or due, no waiting.
inline void DispatchPending(Scheduler* scheduler) { scheduler->Dispatch(Time::kInfinite, 0); }

} // namespace Ostrel
