#pragma once
// Task groups: a sub-graph between an entry task (owned by the group) and an embedded
// exit join. A parallel group's entry is a join; a conditional group's entry is a
// branch whose FALSE side goes straight to the exit, skipping the body.

#include "engine/task/branchingtask.h"
#include "engine/task/jointask.h"

namespace System {

class TaskGroup {
public:
    // A plain group has no entry until one is given.
    explicit TaskGroup(Task* entry = nullptr) : m_entry(entry) {}
    virtual ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // entry -> task -> exit.
    void Add(Task* task);
    Task* Entry() const { return m_entry; }
    JoinTask* Exit() { return &m_exit; }
    // Clears the exit's dependents, makes the entry a dependent of task and returns the
    // exit, so groups chain as one expression. Only while the exit is not armed.
    Task* ChainAfter(Task* task);
    virtual bool ValidateChain();

protected:
    Task* m_entry;
    JoinTask m_exit;
};

class ParallelTaskGroup : public TaskGroup {
public:
    explicit ParallelTaskGroup(const char* name = nullptr);
};

class ConditionalTaskGroup : public TaskGroup {
public:
    explicit ConditionalTaskGroup(const char* name = nullptr);
    BranchingTask* GetBranch() const { return static_cast<BranchingTask*>(m_entry); }
    void SetCondition(const Delegate& condition) { GetBranch()->SetCondition(condition); }
};

} // namespace System
