#include "engine/task/taskthread.h"

#include "kestle/thread/event.h"
#include "kestle/thread/threadlocal.h"

#include <atomic>
#include <cstdio>

namespace System {

namespace {

// Numbers the task threads that are not given a name.
std::atomic<uint32_t> g_taskThreadCounter{0};

} // namespace

bool TaskThread::Start(uint32_t index, const char* name, uint32_t processorMask) {
    if (name != nullptr && name[0] != '\0')
        std::snprintf(m_taskName, sizeof m_taskName, "%s", name);
    else
        std::snprintf(m_taskName, sizeof m_taskName, "TaskThread%u", g_taskThreadCounter.fetch_add(1));
    m_index = index;
    m_role = kRoleTaskThread;
    SetName(m_taskName);
    m_affinityMask = processorMask;
    m_priority = -1;
    if (!Thread::Start())
        return false;
    return WaitForStartSignal();
}

void TaskThread::WaitForWork(Kestle::Event* event) {
    RestoreWorkerPriorities();
    if (event != nullptr) {
        event->Wait();
        event->Reset();
    }
    LowerWorkerPriorities();
}

void TaskThread::ThreadInit() {
    ThreadLocal::Set(kRoleWord, kRoleTaskThread);
    ThreadLocal::Set(kTaskIndexWord, m_index);
    RegisterWithTaskSystem();
}

} // namespace System
