#include "ostrel/core/scheduler.h"

#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/objectthread.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/workerthreads.h"
#include "ostrel/transport/systemclock.h"


#include <atomic>

namespace Ostrel {

namespace {

std::atomic<Scheduler*> s_current{nullptr};
std::atomic<bool> s_multiInstance{true};

uint64_t NowMs() {
    Time now;
    Time::GetTime(now);
    return now.GetValue();
}

class SchedulerWorkerThread : public WorkerThreads {
public:
    explicit SchedulerWorkerThread(Scheduler* scheduler) : m_scheduler(scheduler) {}
    void OnThreadStart() override { InstanceTable::SetCurrentInstanceIndex(m_scheduler->GetInstanceIndex()); }
    void WorkStep() override { m_scheduler->WorkStep(); }

private:
    Scheduler* m_scheduler;
};

constexpr int kWorkerLine = 77;

// The dispatch lock held across a run of jobs, let go and taken again inside the run. The
// no-lock flag is read at each take, so every take is matched by its own leave.
class SchedulerRunHold {
public:
    explicit SchedulerRunHold(MutexPrimitive& lock) : m_lock(lock) {}
    ~SchedulerRunHold() { Release(); }
    SchedulerRunHold(const SchedulerRunHold&) = delete;
    SchedulerRunHold& operator=(const SchedulerRunHold&) = delete;
    bool IsHeld() const { return m_held; }
    void Take() {
        m_held = true;
        m_entered = !IsNoLockFlagSet();
        if (m_entered) {
            m_lock.EnterRaw();
            m_lock.NoteEntered();
        }
    }
    void Release() {
        if (m_held && m_entered) {
            m_lock.NoteLeft();
            m_lock.LeaveRaw();
        }
        m_held = m_entered = false;
    }

private:
    MutexPrimitive& m_lock;
    bool m_held = false;
    bool m_entered = false;
};

// Each valid instance in turn, from 0 to the highest index the table reports; the
// calling thread's current instance is put back afterwards.
template <typename Action>
void ForEachSchedulerInstance(Action action) {
    if (!s_multiInstance.load(std::memory_order_relaxed)) {
        action();
        return;
    }
    const uint32_t saved = InstanceTable::CurrentInstanceIndex();
    const int32_t highest = Instances::GetInstanceCount();
    for (int32_t index = 0; index <= highest; ++index) {
        if (!Instances::InstanceExists(static_cast<uint32_t>(index)))
            continue;
        InstanceTable::SetCurrentInstanceIndex(static_cast<uint32_t>(index));
        action();
    }
    InstanceTable::SetCurrentInstanceIndex(saved);
}

} // namespace

void Scheduler::JobList::PushBack(Job* job) {
    job->m_next = nullptr;
    job->m_previous = tail;
    if (tail != nullptr)
        tail->m_next = job;
    else
        head = job;
    tail = job;
    ++count;
}

void Scheduler::JobList::PushFront(Job* job) {
    job->m_previous = nullptr;
    job->m_next = head;
    if (head != nullptr)
        head->m_previous = job;
    else
        tail = job;
    head = job;
    ++count;
}

void Scheduler::JobList::Unlink(Job* job) {
    if (job->m_previous != nullptr)
        job->m_previous->m_next = job->m_next;
    else
        head = job->m_next;
    if (job->m_next != nullptr)
        job->m_next->m_previous = job->m_previous;
    else
        tail = job->m_previous;
    job->m_next = job->m_previous = nullptr;
    --count;
}

bool Scheduler::JobList::Contains(const Job* job) const {
    for (const Job* j = head; j != nullptr; j = j->m_next)
        if (j == job)
            return true;
    return false;
}

Scheduler::Scheduler(uint32_t lockNumber)
    : m_events(1), m_event(nullptr), m_dispatchLock(lockNumber), m_queueLock(kQueueLockNumber),
      m_jobs("Scheduler Jobs", true, 60000, ""), m_busyRatio("Scheduler Busy Ratio", true, 2000, ""),
      m_jobProcessing("JobProcessing", 0, ""), m_instanceIndex(InstanceTable::CurrentInstanceIndex()),
      m_dispatchUnit("SchedulerDispatch", 0, ""), m_traceLog(TraceLog::GetInstance()) {
    m_event = m_events.CreateWaiter(0, 0);
    m_workers = new ("Scheduler", kWorkerLine) SchedulerWorkerThread(this);
}

Scheduler::~Scheduler() {
    if (m_workers != nullptr) {
        m_workers->Stop();
        delete m_workers;
        m_workers = nullptr;
    }
    Scheduler* self = this;
    s_current.compare_exchange_strong(self, nullptr);
    while (Job* job = m_alwaysRun.head) {
        m_alwaysRun.Unlink(job);
        TraceJob("delete", job);
        job->ReleaseRef();
    }
    // Jobs still queued are not run, but the scheduler's reference to each goes.
    for (auto& entry : m_timed) {
        TraceJob("delete", entry.second.job);
        ReleaseJob(entry.second.job);
    }
    m_timed.clear();
    for (JobList* list : {&m_ready, &m_suspended}) {
        while (Job* job = list->head) {
            list->Unlink(job);
            TraceJob("delete", job);
            ReleaseJob(job);
        }
    }
    if (m_event != nullptr)
        m_events.DeleteWaiter(m_event);
}

void Scheduler::ReleaseJob(Job* job) {
    m_jobs.Subtract(1);
    job->ReleaseRef();
}

// Asked at every step of every job: the answer is nearly always no, so only the printing
// is a call.
void Scheduler::TraceJob(const char* verb, Job* job) {
    const uint32_t flags = m_traceLog->GetFlags();
    if ((flags & TraceLog::TRACE_ALWAYS) != 0 && ((flags & TraceLog::TRACE_SCHEDULER) != 0 || job->IsTraced()))
        PrintJobTrace(verb, job);
}

void Scheduler::PrintJobTrace(const char* verb, Job* job) {
    TraceLog* log = m_traceLog;
    log->Print("The scheduler will %s the following job:", verb);
    TraceLog::IndentScope indent(2);
    job->Trace(TraceLog::TRACE_ALWAYS);
}

void Scheduler::Queue(Job* job, bool toFront) {
    if (job == nullptr)
        return;
    TraceJob(toFront ? "queue (to front)" : "queue", job);
    bool filed = true;
    {
        ScopedCS hold(m_queueLock);
        if (job->GetState() == Job::Initial)
            job->SetState(Job::Ready);
        switch (job->GetState()) {
        case Job::Ready:
            if (toFront)
                m_ready.PushFront(job);
            else
                m_ready.PushBack(job);
            break;
        case Job::Waiting:
            m_timed.emplace(NowMs() + job->GetWaitDelay(), TimedEntry{job, m_filings++});
            break;
        case Job::Suspended:
            if (toFront)
                m_suspended.PushFront(job);
            else
                m_suspended.PushBack(job);
            break;
        default:
            // A Running or Complete job is filed nowhere: it is not counted and the
            // reference handed over goes at once.
            filed = false;
            break;
        }
        if (filed)
            m_jobs.Add(1);
        if (m_event != nullptr)
            m_event->Signal();
    }
    if (!filed)
        job->ReleaseRef();
}

bool Scheduler::DeleteJob(Job* job) {
    ScopedCS dispatch(m_dispatchLock);
    Job* found = nullptr;
    bool current = false;
    {
        ScopedCS queue(m_queueLock);
        for (auto it = m_timed.begin(); it != m_timed.end(); ++it) {
            if (it->second.job == job) {
                m_timed.erase(it);
                if (m_event != nullptr)
                    m_event->Signal();
                found = job;
                break;
            }
        }
        if (found == nullptr) {
            if (m_ready.Contains(job)) {
                m_ready.Unlink(job);
                found = job;
            } else if (m_suspended.Contains(job)) {
                m_suspended.Unlink(job);
                found = job;
            } else if (job != nullptr && job == m_current && m_currentToRun) {
                m_currentToRun = false;
                current = true;
            } else {
                return false;
            }
        }
        // The current job already left its queue and its count: it is only unmarked.
        if (!current)
            m_jobs.Subtract(1);
    }
    TraceJob("delete", job);
    job->ReleaseRef();
    return true;
}

bool Scheduler::HasJob(Job* job) {
    ScopedCS hold(m_queueLock);
    for (auto& entry : m_timed)
        if (entry.second.job == job)
            return true;
    return m_ready.Contains(job) || m_suspended.Contains(job);
}

uint32_t Scheduler::GetTotalQueueSize() {
    ScopedCS hold(m_queueLock);
    return static_cast<uint32_t>(m_timed.size()) + m_ready.count + m_suspended.count;
}

void Scheduler::AddAlwaysRun(Job* job) {
    ScopedCS hold(m_queueLock);
    m_alwaysRun.PushBack(job);
}

void Scheduler::RemoveAlwaysRun(Job* job) {
    {
        ScopedCS hold(m_queueLock);
        if (!m_alwaysRun.Contains(job))
            return;
        m_alwaysRun.Unlink(job);
    }
    TraceJob("delete", job);
    job->ReleaseRef();
}

bool Scheduler::ProcessTimedAndSuspended(uint64_t filingLimit, uint64_t& now) {
    bool becameReady = false;
    ScopedCS dispatch(m_dispatchLock);
    ScopedCS queue(m_queueLock);
    if (now == 0)
        now = NowMs();
    for (auto it = m_timed.begin(); it != m_timed.end();) {
        Job* job = it->second.job;
        bool due = it->first <= now || job->GetState() == Job::Complete || (m_earlyReady && job->ReadyEarly());
        if (!due)
            break;
        if (it->second.filing >= filingLimit) {
            ++it;
            continue;
        }
        it = m_timed.erase(it);
        m_jobs.Subtract(1);
        if (job->GetState() == Job::Waiting) {
            job->SetState(Job::Ready);
            Queue(job, false);
            becameReady = true;
        } else {
            TraceJob("delete", job);
            job->ReleaseRef();
        }
    }
    for (Job* job = m_suspended.head; job != nullptr;) {
        Job* next = job->m_next;
        // A job made Ready or Complete from outside (a call context's end) moves on too.
        if (job->GetState() == Job::Suspended)
            job->SuspendedPoll();
        uint32_t state = job->GetState();
        if (state == Job::Ready) {
            m_suspended.Unlink(job);
            Queue(job, false);
            m_jobs.Subtract(1);
            becameReady = true;
        } else if (state == Job::Complete) {
            m_suspended.Unlink(job);
            TraceJob("delete", job);
            job->ReleaseRef();
            m_jobs.Subtract(1);
        }
        job = next;
    }
    return becameReady;
}

void Scheduler::ProcessJob(Job* job, const Time& deadline) {
    TraceJob("process", job);
    if (job->GetState() == Job::Ready) {
        job->SetState(Job::Running);
        if (m_logJobs)
            job->Log(nullptr);
        TraceJob("execute", job);
        job->Execute(deadline);
        TraceJob("completed execution", job);
    }
    if (job->GetState() == Job::Complete) {
        TraceJob("delete", job);
        job->ReleaseRef();
    } else {
        Queue(job, false);
    }
}

void Scheduler::RunAlwaysRun(const Time& deadline) {
    Job* job;
    {
        ScopedCS queue(m_queueLock);
        job = m_alwaysRun.head;
    }
    while (job != nullptr) {
        Job* next;
        {
            ScopedCS queue(m_queueLock);
            next = job->m_next;
        }
        job->AcquireRef();
        job->SetState(Job::Ready);
        TraceJob("process", job);
        job->SetState(Job::Running);
        if (m_logJobs)
            job->Log(nullptr);
        TraceJob("execute", job);
        job->Execute(deadline);
        TraceJob("completed execution", job);
        // An always-run job ends each run Complete; the run's own reference goes.
        job->ReleaseRef();
        job->SetState(Job::Initial);
        job = next;
    }
}

uint64_t Scheduler::RunUntilDeadline(const Time& deadline, uint64_t now) {
    uint64_t filingLimit;
    {
        ScopedCS queue(m_queueLock);
        filingLimit = m_filings;
    }
    // The dispatch lock is held across a run of jobs rather than taken per job (its
    // re-entries below are then free). It is let go before a job that needs the core lock,
    // which comes first in the lock order, and after a job that filed itself again, so a
    // job polling for another thread's call-context change cannot shut that thread out.
    SchedulerRunHold dispatch(m_dispatchLock);
    dispatch.Take();
    ProcessTimedAndSuspended(filingLimit, now);
    // The clock reading at the end of the run, while nothing ran after it.
    uint64_t lastReading = now;
    // Job times are short: the microsecond counter alone measures them. One reading ends a
    // job and starts the next.
    bool markStale = true;
    uint64_t mark = 0;
    bool lastRound = false;
    while (!lastRound) {
        if (!dispatch.IsHeld())
            dispatch.Take();
        Job* job = nullptr;
        {
            ScopedCS queue(m_queueLock);
            job = m_ready.head;
            if (job != nullptr) {
                job->AcquireRef();
                m_current = job;
                m_currentToRun = true;
                m_ready.Unlink(job);
                m_jobs.Subtract(1);
            }
        }
        if (job != nullptr) {
            if (markStale) {
                mark = GetMicroseconds();
                markStale = false;
            }
            bool coreLock = job->NeedsCoreLock();
            if (coreLock) {
                dispatch.Release();
                GetCoreLock().Enter();
                dispatch.Take();
            }
            // Once it runs the job is no longer "to run": deleting it from inside its own
            // execution finds nothing to take back.
            bool refiled = false;
            if (m_currentToRun) {
                m_currentToRun = false;
                ProcessJob(job, deadline);
                refiled = job->GetState() != Job::Complete;
            }
            job->ReleaseRef();
            m_current = nullptr;
            m_currentToRun = false;
            if (coreLock || refiled)
                dispatch.Release();
            if (coreLock)
                GetCoreLock().Leave();
            uint64_t ended = GetMicroseconds();
            m_jobProcessing.AddSample(ended - mark);
            mark = ended;
            lastReading = 0;
        } else {
            now = 0;
            if (!ProcessTimedAndSuspended(filingLimit, now))
                lastRound = true;
            lastReading = now;
            markStale = true;
        }
        if (deadline.GetValue() != 0) {
            lastReading = NowMs();
            if (lastReading >= deadline.GetValue())
                break;
        }
    }
    return lastReading;
}

void Scheduler::Dispatch(uint32_t timeout, uint32_t flags) {
    m_policy.Enter();
    if (m_dispatchedOnce) {
        uint64_t since = m_stopwatch.Elapsed();
        if (since > uint64_t(kLongDelay) * 1000 && Log::GetLevel() <= Log::kWarning)
            Log::Print(Log::kWarning,
                       "A long delay has been observed between two calls to Scheduler::Dispatch (%u ms)",
                       static_cast<uint32_t>(since / 1000));
        m_dispatchUnit.AddSample(since);
    }
    Time deadline = timeout == Time::kInfinite ? Time() : Time(NowMs() + timeout);
    RunAlwaysRun(deadline);
    if ((flags & kAlwaysRunOnly) == 0) {
        for (;;) {
            bool outermost = m_policy.GetNestingCount() == 1;
            // One reading serves the busy ratio and the run's first look at the timed queue,
            // and the run's last one is the end time.
            uint64_t startReading = 0;
            if (outermost) {
                uint64_t now = NowMs();
                startReading = now;
                if (m_lastStart != 0 && m_lastEnd != 0) {
                    uint32_t busy = static_cast<uint32_t>(m_lastEnd - m_lastStart);
                    uint32_t idle = static_cast<uint32_t>(now - m_lastEnd);
                    if (busy + idle > 0)
                        m_busyRatio.Set(busy * 100 / (busy + idle));
                }
                m_lastStart = now;
            }
            uint64_t endReading = RunUntilDeadline(deadline, startReading);
            if (outermost)
                m_lastEnd = endReading != 0 ? endReading : NowMs();
            if ((flags & kWaitForWork) == 0)
                break;
            uint32_t remaining = Time::kInfinite;
            if (deadline.GetValue() != 0) {
                uint64_t now = NowMs();
                if (now >= deadline.GetValue())
                    break;
                remaining = static_cast<uint32_t>(deadline.GetValue() - now);
            }
            {
                ScopedCS queue(m_queueLock);
                if (!m_timed.empty()) {
                    uint64_t due = m_timed.begin()->first, now = NowMs();
                    uint32_t until = due <= now ? 0 : static_cast<uint32_t>(due - now);
                    if (until < remaining)
                        remaining = until;
                }
            }
            Waiter* signalled = nullptr;
            m_events.Wait(remaining, &signalled);
            if (deadline.GetValue() != 0 && NowMs() >= deadline.GetValue())
                break;
        }
    }
    if (deadline.GetValue() == 0 || NowMs() < deadline.GetValue())
        RunAlwaysRun(deadline);
    m_stopwatch.Start();
    m_dispatchedOnce = true;
    m_policy.Leave();
}

void Scheduler::WaitUntilEmpty() {
    SpinTest spin(100, 30000);
    while (GetTotalQueueSize() > 0 && spin.Step("Scheduler", 373, "GetTotalQueueSize()>0")) {
        if (spin.HasTimedOut())
            break;
    }
    if (GetTotalQueueSize() > 0)
        Dump(TraceLog::TRACE_ALWAYS);
}

void Scheduler::Dump(uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    ScopedCS dispatch(m_dispatchLock);
    ScopedCS queue(m_queueLock);
    if (!log->HasAnyFlag(flags))
        return;
    log->Print("Content of waiting queue");
    for (auto& entry : m_timed) {
        TraceLog::IndentScope indent(2);
        log->Print("At time %llu:", static_cast<unsigned long long>(entry.first));
        entry.second.job->Trace(flags);
    }
    log->Print("Content of ready queue:");
    for (Job* job = m_ready.head; job != nullptr; job = job->m_next) {
        TraceLog::IndentScope indent(2);
        job->Trace(flags);
    }
    log->Print("Content of suspended queue:");
    for (Job* job = m_suspended.head; job != nullptr; job = job->m_next) {
        TraceLog::IndentScope indent(2);
        job->Trace(flags);
    }
}

Scheduler* Scheduler::GetCurrent() {
    if (Core* core = Core::GetCore())
        return core->GetScheduler();
    // A scheduler made current by hand, without a core, stands for instance 0.
    return InstanceTable::CurrentInstanceIndex() == 0 ? s_current.load(std::memory_order_acquire) : nullptr;
}

void Scheduler::SetCurrent(Scheduler* scheduler) { s_current.store(scheduler, std::memory_order_release); }

void Scheduler::DispatchCurrent(uint32_t timeout) {
    MutexPrimitive& coreLock = GetCoreLock();
    coreLock.Enter();
    Scheduler* scheduler = GetCurrent();
    if (scheduler == nullptr || scheduler->HasThreads()) {
        coreLock.Leave();
        return;
    }
    // The dispatch holds the core: a job that releases the last reference on it (the game
    // leaving its online session) destroys it only once the dispatch has returned.
    Core* core = Core::GetCore();
    if (core != nullptr)
        core->AcquireRef();
    coreLock.Leave();
    scheduler->Dispatch(timeout, 0);
    if (core != nullptr) {
        ScopedCS hold(coreLock);
        core->ReleaseRef();
    }
}

void Scheduler::DispatchAll(uint32_t timeout) {
    ForEachSchedulerInstance([timeout] { DispatchCurrent(timeout); });
}

void Scheduler::SetMultiInstanceDispatch(bool on) { s_multiInstance.store(on, std::memory_order_relaxed); }

void Scheduler::RunAlwaysRunNow() {
    ForEachSchedulerInstance([] {
        Scheduler* scheduler = GetCurrent();
        if (scheduler != nullptr && !scheduler->HasThreads())
            scheduler->RunAlwaysRun(Time());
    });
}

bool Scheduler::StartThreads() { return m_workers != nullptr && m_workers->Start(1); }
bool Scheduler::StopThreads() { return m_workers != nullptr && m_workers->Stop(); }
uint32_t Scheduler::GetThreadCount() const { return m_workers != nullptr ? m_workers->GetThreadCount() : 0; }

void Scheduler::SetAffinity(uint64_t mask) {
    if (m_workers != nullptr)
        if (ObjectThreadRoot* thread = m_workers->GetThread(0))
            thread->SetAffinity(mask);
}

} // namespace Ostrel
