#include "engine/task/polltask.h"

#include "engine/task/taskscheduler.h"
#include "kestle/thread/scopedlock.h"

namespace System {

void PollTask::Schedule() {
    if (GetState() == kScheduled)
        return;
    CopyGeneration();
    Prepare(false, this);
    if (!TryFinish())
        GetTaskScheduler()->AddPollTask(this);
}

bool PollTask::Poll() {
    Kestle::ScopedLock lock(&m_lock);
    // Another thread may have finished it between the scheduler's copy and this call.
    if (GetState() != kScheduled)
        return true;
    return TryFinish();
}

bool PollTask::TryFinish() {
    if (!m_condition())
        return false;
    if (GetState() == kScheduled)
        GetTaskScheduler()->RemovePollTask(this);
    else
        SetState(kDone);
    EndExecution();
    return true;
}

} // namespace System
