#pragma once
// A task that waits for a condition: scheduled, it asks the condition at once and,
// while it answers false, sits on the scheduler's poll list, where idle task threads
// ask it again until it answers true and the task releases its dependents.

#include "engine/task/task.h"

namespace System {

class PollTask : public Task {
public:
    PollTask() : Task(1, 255, nullptr) {}
    void SetCondition(const Delegate& condition) { m_condition = condition; }
    bool IsEmpty() override { return false; }
    void Schedule() override;
    // True once the task is finished (its dependents released).
    bool Poll() override;

private:
    // With the task lock held: ends the run when the condition holds.
    bool TryFinish();
    Delegate m_condition;
};

} // namespace System
