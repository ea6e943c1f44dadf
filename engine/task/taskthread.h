#pragma once
// A task thread's start: named "TaskThread%d" (or as given), pinned to the processors
// the task system chooses, below normal priority, and started like every role thread.
// Its ThreadInit marks the thread as a task thread (role word 8, index in word 7).
// The task loop itself belongs to the task system, which derives from this class.

#include "kestle/thread/systemthread.h"

#include <cstdint>

namespace Kestle {
class Event;
}

namespace System {

class TaskThread : public Thread {
public:
    static constexpr uint32_t kMaxNameLength = 31;

    using Thread::Start;
    // Returns once the thread's ThreadInit has run; false when it could not start.
    bool Start(uint32_t index, const char* name, uint32_t processorMask);

    uint32_t GetIndex() const { return m_index; }
    // The task loop's wait when it finds no task: free workers run at normal priority
    // while the task threads wait on their event, below normal again afterwards.
    static void WaitForWork(Kestle::Event* event);
    void ThreadInit() override;

protected:
    // Called on the new thread at the end of ThreadInit.
    virtual void RegisterWithTaskSystem() {}

private:
    uint32_t m_index = 0;
    char m_taskName[kMaxNameLength + 1] = {};
};

} // namespace System
