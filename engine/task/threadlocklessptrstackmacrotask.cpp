#include "engine/task/threadlocklessptrstackmacrotask.h"

#include "engine/task/taskscheduler.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/scopedlock.h"

namespace System {

namespace {

constexpr const char* kScopeName = "::System::Task::ThreadLocklessPtrStackMacroTask";

class Scope {
public:
    Scope() {
        if (Kestle::MemoryHook* hook = Kestle::GetMemoryHook())
            hook->Active()->PushScope(Memory::GetProfilingMode() == Memory::kProfileScopes ? kScopeName : nullptr);
    }
    ~Scope() {
        if (Kestle::MemoryHook* hook = Kestle::GetMemoryHook())
            hook->Active()->PopScope();
    }
};

} // namespace

ThreadLocklessPtrStackMacroTask::ThreadLocklessPtrStackMacroTask(const char* profilingName, int32_t queueClass,
                                                                 uint32_t maxWorkers)
    : Task(queueClass, maxWorkers, nullptr) {
    SetProfilingName(profilingName);
}

ThreadLocklessPtrStackMacroTask::ThreadLocklessPtrStackMacroTask(ItemFunction function, const char* profilingName,
                                                                 int32_t queueClass, uint32_t maxWorkers)
    : ThreadLocklessPtrStackMacroTask(profilingName, queueClass, maxWorkers) {
    m_function = function;
}

bool ThreadLocklessPtrStackMacroTask::Reserve(int32_t capacity, bool keep) {
    Scope scope;
    Kestle::ScopedLock lock(&m_lock);
    const bool held = m_stack.GetCount() > 0;
    if (!m_stack.Reserve(capacity, keep))
        return false;
    if (held && !keep && m_stack.GetCount() <= 0 && GetState() == kScheduled) {
        BeginExecution();
        // No thread was handed it, so none will end its run.
        EndIfNoHandouts();
    }
    return true;
}

bool ThreadLocklessPtrStackMacroTask::Push(void* const* items, int32_t n) {
    Scope scope;
    {
        Kestle::ScopedLock lock(&m_lock);
        const bool fits = int64_t(m_stack.GetCount() > 0 ? m_stack.GetCount() : 0) + n <= m_stack.GetCapacity();
        KESTLE_ASSERT(fits, "macro task push beyond its reserved capacity");
        if (!fits || !m_stack.Push(items, n))
            return false;
    }
    Kick();
    return true;
}

void ThreadLocklessPtrStackMacroTask::Kick() {
    bool wake = false;
    {
        Kestle::ScopedLock lock(&m_lock);
        if (m_gateCount != 0)
            return;
        const int32_t state = GetState();
        if (state == kScheduled)
            wake = true;
        else if (state == kUnscheduled || !IsEmpty())
            // A Done task with nothing new is still finishing: its last worker ends it.
            Schedule();
    }
    if (wake)
        GetTaskScheduler()->WakeIdleThreads();
}

void ThreadLocklessPtrStackMacroTask::Clear() {
    Kestle::ScopedLock lock(&m_lock);
    const bool held = m_stack.GetCount() > 0;
    m_stack.Clear();
    if (held && GetState() == kScheduled) {
        BeginExecution();
        EndIfNoHandouts();
    }
}

int32_t ThreadLocklessPtrStackMacroTask::FirstTake(int32_t n, void** buffer) {
    Kestle::ScopedLock lock(&m_lock);
    if (GetWorking() >= m_maxWorkers)
        return 0;
    int32_t taken = 0;
    const int32_t result = m_stack.PopBatch(n, buffer, &taken);
    if (taken == 0)
        return 0;
    m_working.fetch_add(1, std::memory_order_acq_rel);
    if (result == 0 && IsEmpty())
        BeginExecution();
    return taken;
}

int32_t ThreadLocklessPtrStackMacroTask::TakeBatch(void** buffer) {
    const int32_t n = m_batchSize < kMaxBatch ? m_batchSize : kMaxBatch;
    return FirstTake(n < 1 ? 1 : n, buffer);
}

int32_t ThreadLocklessPtrStackMacroTask::TakeOne(void** buffer) { return FirstTake(1, buffer); }

void ThreadLocklessPtrStackMacroTask::ReleaseWorker() {
    Kestle::ScopedLock lock(&m_lock);
    if (m_working.fetch_sub(1, std::memory_order_acq_rel) == 1 && GetState() == kScheduled && IsEmpty())
        BeginExecution();
}

void ThreadLocklessPtrStackMacroTask::Execute() {
    void* buffer[kMaxBatch];
    const int32_t step = m_batchSize > 1 ? (m_batchSize < kMaxBatch ? m_batchSize : kMaxBatch) : 1;
    int32_t taken = step > 1 ? TakeBatch(buffer) : TakeOne(buffer);
    if (taken != 0) {
        TaskScheduler* scheduler = GetTaskScheduler();
        const int32_t wakeCount = scheduler->GetWakeCount();
        if (m_before.IsBound())
            m_before();
        for (;;) {
            for (int32_t i = taken; i-- > 0;)
                m_function(buffer[i]);
            // New work any thread may take was scheduled: give way, leave the rest.
            if (scheduler->GetWakeCount() != wakeCount)
                break;
            const int32_t result = m_stack.PopBatch(step, buffer, &taken);
            if (taken == 0)
                break;
            if (result == 0) {
                // A push may have refilled the stack since: then the task stays queued.
                Kestle::ScopedLock lock(&m_lock);
                if (IsEmpty())
                    BeginExecution();
            }
        }
        if (m_after.IsBound())
            m_after();
        ReleaseWorker();
    }
    FinishHandout();
}

} // namespace System
