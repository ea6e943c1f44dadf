#include "engine/task/taskgroup.h"

namespace System {

TaskGroup::~TaskGroup() { delete m_entry; }

void TaskGroup::Add(Task* task) {
    if (m_entry)
        m_entry->AddSuccessor(task);
    task->AddSuccessor(&m_exit);
}

Task* TaskGroup::ChainAfter(Task* task) {
    m_exit.ClearSuccessors();
    if (m_entry)
        task->AddSuccessor(m_entry);
    return &m_exit;
}

bool TaskGroup::ValidateChain() { return m_entry == nullptr || m_entry->ValidateChain(&m_exit); }

ParallelTaskGroup::ParallelTaskGroup(const char* name) : TaskGroup(new JoinTask) {
    if (name)
        m_entry->SetName(name);
}

ConditionalTaskGroup::ConditionalTaskGroup(const char* name) : TaskGroup(new BranchingTask) {
    if (name)
        m_entry->SetName(name);
    GetBranch()->AddBranch(false, &m_exit);
}

} // namespace System
