#pragma once
// A branch: when its gates open it asks its condition, skips the side not taken
// (dropping its gates, so the skip propagates) and then releases the side taken, so
// a join below both sides gets its last gate opened. Never queued.

#include "engine/task/task.h"

namespace System {

class BranchingTask : public Task {
public:
    BranchingTask() : Task(1, 255, nullptr), m_falseList(this) {}
    explicit BranchingTask(const char* name) : BranchingTask() { SetName(name); }
    ~BranchingTask() override;

    // Adds to the TRUE list.
    Task* AddSuccessor(Task* task) override;
    Task* AddBranch(bool flag, Task* task);
    void SetCondition(const Delegate& condition, Task* trueTask, Task* falseTask);
    void SetCondition(const Delegate& condition) { m_condition = condition; }
    bool RemoveBranch(bool flag, Task* task);
    void ClearBranch(bool flag);

    void Prepare(bool force, Task* from) override;
    bool IsEmpty() override { return false; }
    void Execute() override {}
    void Schedule() override;
    void Skip() override;
    bool Validate(const TaskList& endTasks, const TaskList& path) override;
    void Dump(int depth) override;
    DependentList* GetFalseList() override { return &m_falseList; }

private:
    Delegate m_condition;
    DependentList m_falseList;
};

} // namespace System
