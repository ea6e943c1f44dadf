#include "engine/task/callbacktask.h"

#include "kestle/thread/scopedlock.h"

namespace System {

CallbackTask::CallbackTask(const char* name, uintptr_t, int32_t queueClass) : Task(queueClass, 1, name) {
    m_maxWorkers = 1;
}

void CallbackTask::Execute() {
    // Only the thread that raised working from 0 runs the work; the state test keeps a
    // late second hand-out from running a task that already finished.
    if (m_working.fetch_add(1, std::memory_order_acq_rel) == 0) {
        Kestle::ScopedLock lock(&m_lock);
        if (GetState() == kScheduled) {
            BeginExecution();
            if (m_before.IsBound())
                m_before();
            m_callback();
            if (m_after.IsBound())
                m_after();
            EndExecution();
        }
    }
    m_working.fetch_sub(1, std::memory_order_acq_rel);
    FinishHandout();
}

} // namespace System
