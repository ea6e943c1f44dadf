#include "engine/task/branchingtask.h"

#include "kestle/thread/scopedlock.h"

#include <cstdint>
#include <cstring>

namespace System {

BranchingTask::~BranchingTask() {
    Kestle::ScopedLock lock(&m_lock);
    m_falseList.Skip();
}

Task* BranchingTask::AddSuccessor(Task* task) { return AddBranch(true, task); }

Task* BranchingTask::AddBranch(bool flag, Task* task) {
    Kestle::ScopedLock lock(&m_lock);
    (flag ? m_dependents : m_falseList).Add(task);
    return task;
}

void BranchingTask::SetCondition(const Delegate& condition, Task* trueTask, Task* falseTask) {
    m_condition = condition;
    if (trueTask)
        AddBranch(true, trueTask);
    if (falseTask)
        AddBranch(false, falseTask);
}

bool BranchingTask::RemoveBranch(bool flag, Task* task) {
    Kestle::ScopedLock lock(&m_lock);
    return (flag ? m_dependents : m_falseList).Remove(task);
}

void BranchingTask::ClearBranch(bool flag) {
    Kestle::ScopedLock lock(&m_lock);
    (flag ? m_dependents : m_falseList).Clear();
}

void BranchingTask::Prepare(bool force, Task*) {
    if (m_dependents.Arm() || force)
        m_dependents.PrepareEach(false);
    if (m_falseList.Arm() || force)
        m_falseList.PrepareEach(false);
}

void BranchingTask::Schedule() {
    // Started directly (not from a prepared root), its lists are armed here.
    Prepare(false, this);
    if (m_condition()) {
        m_falseList.Skip();
        m_dependents.Release();
    } else {
        m_dependents.Skip();
        m_falseList.Release();
    }
}

void BranchingTask::Skip() {
    if (m_gateCount != 0)
        return;
    m_dependents.Skip();
    m_falseList.Skip();
}

bool BranchingTask::Validate(const TaskList& endTasks, const TaskList& path) {
    return Task::Validate(endTasks, path) && [&] {
        if (path.Contains(this))
            return false;
        TaskList own(path);
        own.PushBack(this);
        if (endTasks.Contains(this))
            return true;
        if (m_falseList.GetSize() == 0)
            return true;
        return m_falseList.ValidateEach(endTasks, own);
    }();
}

void BranchingTask::Dump(int depth) {
    char indent[128];
    std::memset(indent, 0, sizeof indent);
    std::memset(indent, ' ', size_t(depth < 127 ? depth : 127));
    const char* name = GetName() ? GetName() : "(null)";
    const bool displayed = MarkDisplayed(this);
    TaskTrace("%d- %sbranching task %s:%s GateCount:%d Working: %d, %s\n", depth, indent, name,
              StateText(GetState()), GetGateCount(), GetWorking(), displayed ? "Already displayed, Childcut" : " ");
    if (m_dependents.GetSize() == 0) {
        TaskTrace("%d- %s%s: Has no true\n", depth, indent, name);
    } else if (!displayed) {
        TaskTrace("%d- %sTRUE branch(%s):\n", depth, indent, name);
        m_dependents.DumpEach(depth + 1);
    }
    if (m_falseList.GetSize() != 0 && !displayed) {
        TaskTrace("%d- %sFALSE branch(%s):\n", depth, indent, name);
        m_falseList.DumpEach(depth + 1);
    } else if (m_falseList.GetSize() == 0) {
        TaskTrace("%d- %s%s: Has no false\n", depth, indent, name);
    }
}

} // namespace System
