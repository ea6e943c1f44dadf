#pragma once
// A task thread: named "TaskThread%d" (or as given), pinned to the processors the
// task system chooses, below normal priority, and started like every role thread. Its
// ThreadInit marks the thread as a task thread (role word 8, index in word 7). Its
// loop asks the scheduler for a task, runs it in the task's thread role, and sleeps
// on its own manual-reset wake event when there is nothing to do.

#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/event.h"
#include "kestle/thread/systemthread.h"

#include <atomic>
#include <cstdint>

namespace System {

class Task;

class TaskThread : public Thread {
public:
    static constexpr uint32_t kMaxNameLength = 31;
    static constexpr uint32_t kLocalRoom = 8;

    TaskThread();
    ~TaskThread() override;

    using Thread::Start;
    // Returns once the thread's ThreadInit has run; false when it could not start. A
    // mask naming no processor the process may use is kept but cannot pin the thread.
    bool Start(uint32_t index, const char* name, uint32_t processorMask);
    // Serialised with every other Stop: returns once the loop has ended.
    void Stop();

    uint32_t GetIndex() const { return m_index; }
    const char* GetTaskThreadName() const { return m_taskName; }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire) != 0; }
    Task* GetCurrentTask() const { return m_currentTask.load(std::memory_order_acquire); }
    void SetCurrentTask(Task* task) { m_currentTask.store(task, std::memory_order_release); }
    void Wake() { m_wakeEvent.Set(); }

    // The task loop's wait when it finds no task: free workers run at normal priority
    // while the task threads wait on their event, below normal again afterwards.
    static void WaitForWork(Kestle::Event* event);
    // The next task, or null once the thread is stopped.
    Task* WaitForTask();
    // Runs one task in its thread role and profiling scope.
    void RunTask(Task* task);

    void ThreadInit() override;
    void ThreadRun() override;
    void ThreadExit() override;

    // Local queues of tasks pinned to this thread, by class; under the scheduler lock.
    void PushLocal(Task* task);
    // The first task of the first non-empty class, moved to the back of its queue.
    Task* PopLocal();
    bool RemoveLocal(Task* task);
    int32_t GetLocalCount() const { return m_localCount; }

protected:
    // Called on the new thread at the end of ThreadInit.
    virtual void RegisterWithTaskSystem() {}

private:
    std::atomic<Task*> m_currentTask{nullptr};
    std::atomic<uint8_t> m_running{1};
    Kestle::Event m_wakeEvent;
    Kestle::CriticalSection m_taskLock;
    uint32_t m_index = 0;
    SmallArray<Task*> m_localQueues[3];
    int32_t m_localCount = 0;
    char m_taskName[kMaxNameLength + 1] = {};
    Task* m_localRoom[3][kLocalRoom];
};

} // namespace System
