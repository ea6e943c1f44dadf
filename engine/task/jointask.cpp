#include "engine/task/jointask.h"

namespace System {

void JoinTask::Schedule() {
    CopyGeneration();
    Prepare(false, this);
    m_dependents.Release();
    SetState(kUnscheduled);
}

} // namespace System
