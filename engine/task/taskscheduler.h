#pragma once
// The scheduler: three shared queues by queue class, the poll list and the idle task
// threads. Task threads ask it for work; a task stays in its queue until its
// execution takes it off, so several threads may be handed one task up to its max
// workers. One instance lives for the whole run.

#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/event.h"

#include <atomic>
#include <cstdint>

namespace System {

class Task;
class TaskThread;

class TaskScheduler {
public:
    static constexpr uint32_t kQueueRoom = 64;
    static constexpr uint32_t kPollRoom = 16;
    static constexpr uint32_t kIdleRoom = 8;

    TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // A pinned task goes to its thread's local queue (that thread alone is woken);
    // any other to the shared queue of its class, and every idle thread is woken.
    void Enqueue(Task* task);
    // Takes the task off its queue; state Done.
    void Unschedule(Task* task);
    void AddPollTask(Task* task);
    void RemovePollTask(Task* task);
    void WakeIdleThreads();
    // Null when there is nothing for the thread (it is then on the idle list).
    Task* GetTask(TaskThread* thread);
    void UnregisterThread(TaskThread* thread);
    // Empties every list (after every task thread has ended).
    void Reset();

    int32_t GetWakeCount() const { return m_wakeCount.load(std::memory_order_acquire); }
    uint32_t GetQueueSize(uint32_t queueClass);
    uint32_t GetPollCount();
    uint32_t GetIdleCount();
    bool IsIdle(TaskThread* thread);

    // Entered and left once by the frame's end, so the hand-out of the frame is over.
    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }

    // Task threads are stopped one at a time under this lock and event.
    Kestle::CriticalSection& GetStopLock() { return m_stopLock; }
    Kestle::Event& GetStoppedEvent() { return m_stoppedEvent; }

private:
    static uint32_t QueueIndex(const Task* task);
    Task* PickShared();

    SmallArray<Task*> m_queues[3];
    SmallArray<Task*> m_pollList;
    SmallArray<TaskThread*> m_idleThreads;
    std::atomic<int32_t> m_wakeCount{0};
    Kestle::CriticalSection m_lock;
    Kestle::CriticalSection m_stopLock;
    Kestle::Event m_stoppedEvent;
    Task* m_queueRoom[3][kQueueRoom];
    Task* m_pollRoom[kPollRoom];
    TaskThread* m_idleRoom[kIdleRoom];
};

// The one scheduler, created on first use and never destroyed.
TaskScheduler* GetTaskScheduler();
void WakeIdleThreads();

} // namespace System
