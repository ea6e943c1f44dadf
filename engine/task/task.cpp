#include "engine/task/task.h"

#include "engine/task/taskscheduler.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/scopedlock.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace System {

namespace {

std::atomic<TaskTraceOutput> g_traceOutput{nullptr};

// The dump's list of tasks already shown; a debugging aid run from one thread.
constexpr uint32_t kMaxDisplayed = 4096;
Task* g_displayed[kMaxDisplayed];
uint32_t g_displayedCount = 0;

bool MarkShown(Task* task) {
    for (uint32_t i = 0; i < g_displayedCount; ++i)
        if (g_displayed[i] == task)
            return true;
    if (g_displayedCount < kMaxDisplayed)
        g_displayed[g_displayedCount++] = task;
    return false;
}

const char* NameOf(const Task* task) {
    const char* name = task ? task->GetName() : nullptr;
    return name ? name : "(null)";
}

class ProfileScope {
public:
    explicit ProfileScope(const char* name) {
        Kestle::MemoryHook* hook = Kestle::GetMemoryHook();
        if (hook == nullptr)
            return;
        m_open = true;
        hook->Active()->PushScope(Memory::GetProfilingMode() == Memory::kProfileScopes ? name : nullptr);
    }
    ~ProfileScope() {
        if (m_open && Kestle::GetMemoryHook() != nullptr)
            Kestle::GetMemoryHook()->Active()->PopScope();
    }

private:
    bool m_open = false;
};

} // namespace

TaskTraceOutput SetTaskTraceOutput(TaskTraceOutput output) { return g_traceOutput.exchange(output); }

void TaskTrace(const char* format, ...) {
    TaskTraceOutput output = g_traceOutput.load(std::memory_order_acquire);
    if (output == nullptr)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    output(text);
}

// --- DependentList -------------------------------------------------------------

DependentList::~DependentList() {
    if (m_armed.exchange(0) != 0)
        for (Task* task : m_dependentTasks)
            task->DropGate(m_owner);
    for (Task* task : m_dependentTasks) {
        Kestle::ScopedLock lock(&task->m_lock);
        task->m_predecessorLists.RemoveValue(this);
    }
}

void DependentList::Add(Task* task) {
    if (m_dependentTasks.IsEmpty())
        m_dependentTasks.SetKeepOrder(true);
    m_dependentTasks.PushBack(task);
    {
        Kestle::ScopedLock lock(&task->m_lock);
        task->m_predecessorLists.PushBack(this);
    }
    if (IsArmed())
        task->AddGate(m_owner);
}

bool DependentList::Remove(Task* task) {
    if (!m_dependentTasks.RemoveValue(task))
        return false;
    if (IsArmed())
        task->DropGate(m_owner);
    Kestle::ScopedLock lock(&task->m_lock);
    task->m_predecessorLists.RemoveValue(this);
    return true;
}

void DependentList::Clear() {
    KESTLE_ASSERT(!IsArmed(), "clearing an armed dependents list");
    if (IsArmed())
        return; // its dependents would wait for gates nobody opens
    for (Task* task : m_dependentTasks) {
        Kestle::ScopedLock lock(&task->m_lock);
        task->m_predecessorLists.RemoveValue(this);
    }
    m_armed.store(0, std::memory_order_release);
    m_dependentTasks.ResetSize();
}

bool DependentList::Arm() {
    Kestle::ScopedLock lock(m_owner ? &m_owner->m_lock : &m_ownLock);
    if (IsArmed())
        return false;
    for (Task* task : m_dependentTasks)
        task->AddGate(m_owner);
    m_armed.store(1, std::memory_order_release);
    return true;
}

void DependentList::Release() {
    if (m_armed.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    for (Task* task : m_dependentTasks)
        task->OpenGate(m_owner);
}

void DependentList::Skip() {
    if (m_armed.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    for (Task* task : m_dependentTasks)
        task->DropGate(m_owner);
}

void DependentList::PrepareEach(bool force) {
    for (Task* task : m_dependentTasks)
        task->Prepare(force, m_owner);
}

void DependentList::DumpEach(int depth) {
    for (Task* task : m_dependentTasks)
        task->Dump(depth);
}

bool DependentList::ValidateEach(const TaskList& endTasks, const TaskList& path) {
    for (Task* task : m_dependentTasks)
        if (!task->Validate(endTasks, path))
            return false;
    return true;
}

void DependentList::LockedArm() { Arm(); }

void DependentList::LockedRelease() {
    Kestle::ScopedLock lock(&m_ownLock);
    Release();
}

void DependentList::LockedAdd(Task* task) {
    Kestle::ScopedLock lock(&m_ownLock);
    Add(task);
}

bool DependentList::LockedRemove(Task* task) {
    Kestle::ScopedLock lock(&m_ownLock);
    return Remove(task);
}

void DependentList::LockedClear() {
    Kestle::ScopedLock lock(&m_ownLock);
    Clear();
}

// --- Task ----------------------------------------------------------------------

Task::Task(int32_t queueClass, uint32_t maxWorkers, const char* name)
    : m_queueClass(queueClass), m_maxWorkers(static_cast<int32_t>(maxWorkers & 0xFFu) > int32_t(kMaxWorkers)
                                                 ? int32_t(kMaxWorkers)
                                                 : static_cast<int32_t>(maxWorkers & 0xFFu)),
      m_dependents(this) {
    SetProfilingName(name);
}

Task::~Task() {
    while (true) {
        DependentList* list = nullptr;
        {
            Kestle::ScopedLock lock(&m_lock);
            const uint32_t n = m_predecessorLists.GetSize();
            if (n == 0)
                break;
            list = m_predecessorLists[n - 1];
        }
        Task* owner = list->GetOwner();
        Kestle::ScopedLock ownerLock(owner ? &owner->m_lock : &list->m_ownLock);
        if (!list->Remove(this)) {
            Kestle::ScopedLock lock(&m_lock);
            m_predecessorLists.RemoveValue(list);
        }
    }
    m_before.ClearInvoker();
    m_after.ClearInvoker();
    Kestle::ScopedLock lock(&m_lock);
    if (m_dependents.m_armed.exchange(0) != 0)
        for (Task* task : m_dependents.m_dependentTasks)
            task->DropGate(this);
}

Task* Task::AddSuccessor(Task* task) {
    Kestle::ScopedLock lock(&m_lock);
    m_dependents.Add(task);
    return task;
}

bool Task::RemoveSuccessor(Task* task) {
    Kestle::ScopedLock lock(&m_lock);
    return m_dependents.Remove(task);
}

void Task::ClearSuccessors() {
    Kestle::ScopedLock lock(&m_lock);
    m_dependents.Clear();
}

void Task::Prepare(bool force, Task*) {
    if (m_dependents.Arm() || force)
        m_dependents.PrepareEach(false);
}

void Task::Schedule() {
    if (GetState() == kScheduled)
        return;
    CopyGeneration();
    Prepare(false, this);
    if (!IsEmpty()) {
        EnqueueSelf();
        return;
    }
    BeginExecution();
    EndExecution();
}

void Task::Skip() {
    if (m_gateCount == 0)
        m_dependents.Skip();
}

bool Task::Start() {
    Kestle::ScopedLock lock(&m_lock);
    if (GetState() == kUnscheduled) {
        m_armGeneration.fetch_add(1, std::memory_order_acq_rel);
        if (m_gateCount == 0)
            Schedule();
    }
    return GetState() == kScheduled;
}

void Task::BeginExecution() {
    if (GetState() == kScheduled)
        GetTaskScheduler()->Unschedule(this);
    else
        SetState(kDone);
}

void Task::EndExecution() {
    SetState(kUnscheduled);
    m_dependents.Release();
}

void Task::ReleaseSuccessors() {
    Kestle::ScopedLock lock(&m_lock);
    m_dependents.Release();
}

void Task::FinishHandout() {
    if (m_handouts.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Kestle::ScopedLock lock(&m_lock);
    if (GetState() == kDone)
        EndExecution();
}

void Task::EnqueueSelf() { GetTaskScheduler()->Enqueue(this); }

void Task::EndIfNoHandouts() {
    if (GetState() == kDone && GetHandouts() == 0)
        EndExecution();
}

int32_t Task::GetGateCount() {
    Kestle::ScopedLock lock(&m_lock);
    return m_gateCount;
}

void Task::AddGate(Task* predecessor) {
    Kestle::ScopedLock lock(&m_lock);
    ++m_gateCount;
    m_pendingGates.PushBack(predecessor);
    if (m_gateCount == 1) {
        m_armGeneration.fetch_add(1, std::memory_order_acq_rel);
        m_anyGateOpened = false;
        m_openedGate = nullptr;
    }
}

void Task::OpenGate(Task* predecessor) {
    bool last;
    {
        Kestle::ScopedLock lock(&m_lock);
        KESTLE_ASSERT(m_gateCount > 0, "a gate opened that was never added");
        if (m_gateCount <= 0)
            return;
        --m_gateCount;
        m_pendingGates.RemoveValue(predecessor);
        if (!m_anyGateOpened) {
            m_anyGateOpened = true;
            m_openedGate = predecessor;
        }
        last = m_gateCount == 0;
    }
    if (!last)
        return;
    // A new run may have added a gate in between: count and generations decide.
    Kestle::ScopedLock lock(&m_lock);
    if (m_gateCount == 0 && RunGenerationDiffers())
        Schedule();
}

void Task::DropGate(Task* predecessor) {
    Kestle::ScopedLock lock(&m_lock);
    KESTLE_ASSERT(m_gateCount > 0, "a gate dropped that was never added");
    if (m_gateCount <= 0)
        return;
    --m_gateCount;
    m_pendingGates.RemoveValue(predecessor);
    if (m_gateCount != 0)
        return;
    if (m_anyGateOpened) {
        // The skipping rule holds, but a wiring whose join is skipped after one side
        // ran is almost always a mistake.
        TaskTrace("task '%s' skipped: gate of '%s' dropped after gate of '%s' opened\n", NameOf(this),
                  NameOf(predecessor), NameOf(m_openedGate));
#ifndef NDEBUG
        KESTLE_ASSERT(!m_anyGateOpened, "task skipped after one of its gates opened in the same run");
#endif
    }
    Skip();
}

void Task::SetName(const char* text) {
    m_name = text;
    if (m_profilingName == nullptr)
        m_profilingName = text;
}

void Task::SetProfilingName(const char* text) {
    m_profilingName = text;
    if (m_name == kUnnamed)
        m_name = text;
}

bool Task::MarkDisplayed(Task* task) { return MarkShown(task); }

const char* Task::StateText(int32_t state) {
    switch (state) {
    case kUnscheduled:
        return "Unscheduled";
    case kScheduled:
        return "Scheduled";
    case kDone:
        return "Done";
    default:
        return "Invalid State";
    }
}

// --- Debugging aids --------------------------------------------------------------

bool Task::Validate(const TaskList& endTasks, const TaskList& path) {
    if (path.Contains(this))
        return false;
    TaskList own(path);
    own.PushBack(this);
    if (endTasks.Contains(this))
        return true;
    bool ok;
    if (m_dependents.GetSize() == 0) {
        TaskTrace("m_DependentTasks.Size() == 0\n");
        ok = false;
    } else {
        ok = m_dependents.ValidateEach(endTasks, own);
    }
    if (!ok)
        TaskTrace("error in task: %s\n", NameOf(this));
    return ok;
}

bool Task::ValidateChain(Task* end) {
    TaskList endTasks;
    endTasks.PushBack(end);
    return ValidateChain(endTasks);
}

bool Task::ValidateChain(const TaskList& endTasks) {
    ProfileScope scope("::Debug::Task::ValidateChain");
    TaskList path;
    return Validate(endTasks, path);
}

void Task::Dump(int depth) {
    static const char* kSeparator = "----------------------------\n";
    if (depth == 0)
        TaskTrace("%s", kSeparator);
    const bool displayed = MarkShown(this);
    char indent[128];
    std::memset(indent, 0, sizeof indent);
    std::memset(indent, ' ', size_t(depth < 127 ? depth : 127));
    TaskTrace("%d- %s%s(0x%08x):%s GateCount:%d Working: %d %s\n", depth, indent, NameOf(this),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), StateText(GetState()), GetGateCount(),
              GetWorking(), displayed ? "Already displayed, Childcut" : " ");
    if (m_dependents.GetSize() == 0)
        TaskTrace("%d- %s%s: Has no dependents\n", depth, indent, NameOf(this));
    else if (!displayed)
        m_dependents.DumpEach(depth + 1);
    if (depth == 0) {
        TaskTrace("%s", kSeparator);
        g_displayedCount = 0;
    }
}

void Task::DumpDotNode(Task** seen, uint32_t* seenCount) {
    for (uint32_t i = 0; i < *seenCount; ++i)
        if (seen[i] == this)
            return;
    if (*seenCount < kMaxDisplayed)
        seen[(*seenCount)++] = this;
    TaskTrace("  t%p [label=\"%s\\ngates %d\\n%s\"];\n", static_cast<void*>(this), NameOf(this), GetGateCount(),
              StateText(GetState()));
    DependentList* lists[2] = {&m_dependents, GetFalseList()};
    for (int l = 0; l < 2; ++l) {
        if (lists[l] == nullptr)
            continue;
        const char* label = GetFalseList() == nullptr ? "" : (l == 0 ? " [label=\"true\"]" : " [label=\"false\"]");
        for (Task* task : lists[l]->GetTasks())
            TaskTrace("  t%p -> t%p%s;\n", static_cast<void*>(this), static_cast<void*>(task), label);
        for (Task* task : lists[l]->GetTasks())
            task->DumpDotNode(seen, seenCount);
    }
}

void Task::DumpDot() {
    Task* seen[kMaxDisplayed];
    uint32_t count = 0;
    TaskTrace("digraph tasks {\n");
    DumpDotNode(seen, &count);
    TaskTrace("}\n");
}

} // namespace System
