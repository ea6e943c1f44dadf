#include "engine/task/taskscheduler.h"

#include "engine/task/task.h"
#include "engine/task/taskthread.h"
#include "platform/thread/thread.h"

namespace System {

TaskScheduler::TaskScheduler() {
    for (uint32_t c = 0; c < 3; ++c)
        m_queues[c].SetStorage(m_queueRoom[c], 0, kQueueRoom, false, true);
    m_pollList.SetStorage(m_pollRoom, 0, kPollRoom, false, true);
    m_idleThreads.SetStorage(m_idleRoom, 0, kIdleRoom, false, true);
    m_stoppedEvent.Create(false, false);
}

TaskScheduler* GetTaskScheduler() {
    static TaskScheduler* scheduler = new TaskScheduler;
    return scheduler;
}

void WakeIdleThreads() { GetTaskScheduler()->WakeIdleThreads(); }

uint32_t TaskScheduler::QueueIndex(const Task* task) {
    // The class is stored unchanged; one outside 0-2 must not index past the queues.
    const int32_t c = task->GetQueueClass();
    return c < 0 ? 0u : (c > 2 ? 2u : uint32_t(c));
}

void TaskScheduler::Enqueue(Task* task) {
    TaskThread* pinned = task->GetPinnedThread();
    bool wakePinned = false;
    m_lock.Enter();
    if (pinned != nullptr) {
        pinned->PushLocal(task);
        wakePinned = m_idleThreads.RemoveValue(pinned);
    } else {
        task->SetState(Task::kScheduled);
        m_queues[QueueIndex(task)].PushBack(task);
    }
    m_lock.Leave();
    if (pinned != nullptr) {
        if (wakePinned)
            pinned->Wake();
        return;
    }
    WakeIdleThreads();
}

void TaskScheduler::Unschedule(Task* task) {
    m_lock.Enter();
    TaskThread* pinned = task->GetPinnedThread();
    if (pinned == nullptr || !pinned->RemoveLocal(task))
        m_queues[QueueIndex(task)].RemoveValue(task);
    task->SetState(Task::kDone);
    m_lock.Leave();
}

void TaskScheduler::AddPollTask(Task* task) {
    m_lock.Enter();
    task->SetState(Task::kScheduled);
    m_pollList.PushBack(task);
    m_lock.Leave();
    // A sleeping thread must come and poll it.
    WakeIdleThreads();
}

void TaskScheduler::RemovePollTask(Task* task) {
    m_lock.Enter();
    task->SetState(Task::kDone);
    m_pollList.RemoveValue(task);
    m_lock.Leave();
}

void TaskScheduler::WakeIdleThreads() {
    TaskThread* room[16];
    SmallArray<TaskThread*> woken;
    woken.SetStorage(room, 0, 16, false, true);
    m_lock.Enter();
    m_wakeCount.fetch_add(1, std::memory_order_acq_rel);
    for (TaskThread* thread : m_idleThreads)
        woken.PushBack(thread);
    m_idleThreads.ResetSize();
    m_lock.Leave();
    for (TaskThread* thread : woken)
        thread->Wake();
}

Task* TaskScheduler::PickShared() {
    for (uint32_t c = 0; c < 3; ++c) {
        Task* best = nullptr;
        int32_t bestScore = 0x7FFFFFFF;
        for (Task* task : m_queues[c]) {
            const int32_t working = task->GetWorking();
            const int32_t maxWorkers = task->GetMaxWorkers();
            if (working >= maxWorkers)
                continue;
            const int32_t score = working * 8 / maxWorkers;
            if (score < bestScore) {
                best = task;
                bestScore = score;
                if (score == 0)
                    break;
            }
        }
        if (best != nullptr)
            return best;
    }
    return nullptr;
}

Task* TaskScheduler::GetTask(TaskThread* thread) {
    m_lock.Enter();
    for (;;) {
        // Poll tasks are asked without the scheduler lock: one that finishes releases
        // its dependents, whose locks come before the scheduler's.
        const uint32_t polls = m_pollList.GetSize();
        if (polls != 0) {
            Task* room[kPollRoom];
            SmallArray<Task*> copy;
            copy.SetStorage(room, 0, kPollRoom, false, true);
            copy.CopyFrom(m_pollList);
            m_lock.Leave();
            bool finished[kPollRoom] = {};
            const uint32_t n = copy.GetSize();
            for (uint32_t i = n; i-- > 0;)
                if (i < kPollRoom)
                    finished[i] = copy[i]->Poll();
                else
                    copy[i]->Poll();
            m_lock.Enter();
            for (uint32_t i = 0; i < n && i < kPollRoom; ++i)
                // A finished poll task took itself off; one queued again for a new run stays.
                if (finished[i] && copy[i]->GetState() != Task::kScheduled)
                    m_pollList.RemoveValue(copy[i]);
        }

        Task* task = thread->GetLocalCount() != 0 ? thread->PopLocal() : nullptr;
        if (task == nullptr)
            task = PickShared();
        if (task != nullptr) {
            thread->SetCurrentTask(task);
            task->AddHandout();
            m_lock.Leave();
            return task;
        }

        if (!m_idleThreads.Contains(thread))
            m_idleThreads.PushBack(thread);
        if (m_pollList.IsEmpty()) {
            m_lock.Leave();
            return nullptr;
        }
        m_lock.Leave();
        Platform::YieldThread();
        m_lock.Enter();
        if (m_pollList.IsEmpty()) {
            m_lock.Leave();
            return nullptr;
        }
    }
}

void TaskScheduler::UnregisterThread(TaskThread* thread) {
    m_lock.Enter();
    m_idleThreads.RemoveValue(thread);
    m_lock.Leave();
}

void TaskScheduler::Reset() {
    m_lock.Enter();
    for (uint32_t c = 0; c < 3; ++c)
        m_queues[c].SetStorage(m_queueRoom[c], 0, kQueueRoom, false, true);
    m_pollList.SetStorage(m_pollRoom, 0, kPollRoom, false, true);
    m_idleThreads.SetStorage(m_idleRoom, 0, kIdleRoom, false, true);
    m_lock.Leave();
}

uint32_t TaskScheduler::GetQueueSize(uint32_t queueClass) {
    m_lock.Enter();
    const uint32_t n = queueClass < 3 ? m_queues[queueClass].GetSize() : 0;
    m_lock.Leave();
    return n;
}

uint32_t TaskScheduler::GetPollCount() {
    m_lock.Enter();
    const uint32_t n = m_pollList.GetSize();
    m_lock.Leave();
    return n;
}

uint32_t TaskScheduler::GetIdleCount() {
    m_lock.Enter();
    const uint32_t n = m_idleThreads.GetSize();
    m_lock.Leave();
    return n;
}

bool TaskScheduler::IsIdle(TaskThread* thread) {
    m_lock.Enter();
    const bool idle = m_idleThreads.Contains(thread);
    m_lock.Leave();
    return idle;
}

} // namespace System
