#include "engine/task/taskthread.h"

#include "engine/task/task.h"
#include "engine/task/taskscheduler.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/thread/debugoutput.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadlocal.h"
#include "platform/cpu/cpu.h"

#include <atomic>
#include <cstdio>

namespace System {

namespace {

// Numbers the task threads that are not given a name: 1, 2, 3 ... in creation order.
std::atomic<uint32_t> g_taskThreadCounter{1};
std::atomic<bool> g_affinityWarned{false};

uint32_t QueueIndex(const Task* task) {
    const int32_t c = task->GetQueueClass();
    return c < 0 ? 0u : (c > 2 ? 2u : uint32_t(c));
}

void PushScope(const char* name) {
    if (Kestle::MemoryHook* hook = Kestle::GetMemoryHook())
        hook->Active()->PushScope(Memory::GetProfilingMode() == Memory::kProfileScopes ? name : nullptr);
}

void PopScope() {
    if (Kestle::MemoryHook* hook = Kestle::GetMemoryHook())
        hook->Active()->PopScope();
}

} // namespace

TaskThread::TaskThread() {
    m_wakeEvent.Create(false, false);
    for (uint32_t c = 0; c < 3; ++c) {
        m_localQueues[c].SetStorage(m_localRoom[c], 0, kLocalRoom, false, true);
        m_localQueues[c].SetKeepOrder(true);
    }
}

// A thread object that dies must not stay on the idle list.
TaskThread::~TaskThread() { GetTaskScheduler()->UnregisterThread(this); }

bool TaskThread::Start(uint32_t index, const char* name, uint32_t processorMask) {
    if (name != nullptr && name[0] != '\0')
        std::snprintf(m_taskName, sizeof m_taskName, "%s", name);
    else
        std::snprintf(m_taskName, sizeof m_taskName, "TaskThread%u", g_taskThreadCounter.fetch_add(1));
    m_index = index;
    m_role = kRoleTaskThread;
    SetName(m_taskName);
    // Containers may exclude processor i: the thread then runs unpinned.
    if ((uint64_t(processorMask) & Platform::GetProcessAffinityMask()) == 0 && !g_affinityWarned.exchange(true))
        Kestle::PrintInfo("task thread %s: processor mask 0x%x is not available, running unpinned\n", m_taskName,
                          processorMask);
    m_affinityMask = processorMask;
    m_priority = -1;
    m_running.store(1, std::memory_order_release);
    if (!Thread::Start())
        return false;
    return WaitForStartSignal();
}

void TaskThread::Stop() {
    TaskScheduler* scheduler = GetTaskScheduler();
    Kestle::ScopedLock lock(&scheduler->GetStopLock());
    scheduler->GetStoppedEvent().Reset();
    m_running.store(0, std::memory_order_release);
    m_wakeEvent.Set();
    // A thread that never started has no loop to wait for.
    if (GetState() != kStateStopped)
        scheduler->GetStoppedEvent().Wait();
}

void TaskThread::WaitForWork(Kestle::Event* event) {
    RestoreWorkerPriorities();
    if (event != nullptr) {
        event->Wait();
        event->Reset();
    }
    LowerWorkerPriorities();
}

Task* TaskThread::WaitForTask() {
    TaskScheduler* scheduler = GetTaskScheduler();
    while (IsRunning()) {
        if (Task* task = scheduler->GetTask(this))
            return task;
        if (IsRunning())
            WaitForWork(&m_wakeEvent);
    }
    return nullptr;
}

void TaskThread::RunTask(Task* task) {
    const char* profilingName = task->GetProfilingName();
    if (profilingName != nullptr)
        PushScope(profilingName);
    const int32_t role = task->GetThreadRole();
    uintptr_t savedRole = 0;
    if (role != Task::kNoRole) {
        savedRole = ThreadLocal::Get(kRoleWord);
        ThreadLocal::Set(kRoleWord, uintptr_t(role));
    }
    task->Execute();
    SetCurrentTask(nullptr);
    if (role != Task::kNoRole)
        ThreadLocal::Set(kRoleWord, savedRole);
    if (profilingName != nullptr)
        PopScope();
}

void TaskThread::ThreadInit() {
    PushScope("::System::TaskThread::ThreadInit");
    ThreadLocal::Set(kRoleWord, kRoleTaskThread);
    ThreadLocal::Set(kTaskIndexWord, m_index);
    PopScope();
    RegisterWithTaskSystem();
}

void TaskThread::ThreadRun() {
    while (IsRunning()) {
        Task* task = WaitForTask();
        if (task != nullptr)
            RunTask(task);
    }
    GetTaskScheduler()->GetStoppedEvent().Set();
}

void TaskThread::ThreadExit() {
    GetTaskScheduler()->UnregisterThread(this);
    m_running.store(0, std::memory_order_release);
}

void TaskThread::PushLocal(Task* task) {
    m_localQueues[QueueIndex(task)].PushBack(task);
    ++m_localCount;
    task->SetState(1);
}

Task* TaskThread::PopLocal() {
    for (uint32_t c = 0; c < 3; ++c) {
        SmallArray<Task*>& queue = m_localQueues[c];
        const uint32_t n = queue.GetSize();
        if (n == 0)
            continue;
        Task* task = queue[0];
        queue.RemoveAt(0);
        queue.PushBack(task);
        return task;
    }
    return nullptr;
}

bool TaskThread::RemoveLocal(Task* task) {
    if (!m_localQueues[QueueIndex(task)].RemoveValue(task))
        return false;
    --m_localCount;
    return true;
}

} // namespace System
