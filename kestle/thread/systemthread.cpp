#include "kestle/thread/systemthread.h"

#include "kestle/thread/fpu.h"
#include "kestle/thread/semaphore.h"
#include "kestle/thread/systeminfo.h"
#include "kestle/thread/threadlocal.h"

#include "platform/thread/thread.h"

namespace System {

namespace {

constexpr const char* kRoleNames[Thread::kTableRoles] = {
    "Engine", "Graphic", "Loading", "Loading Support", "DrevikServer", "", "Windows Messages", "ToolLoading",
};

// Processor masks by role for one, two, and three or more processors.
constexpr uint32_t kRoleMasks[Thread::kTableRoles][3] = {
    {1, 1, 1}, {1, 2, 4}, {1, 2, 5}, {1, 0, 0}, {1, 3, 10}, {1, 0, 0}, {1, 0, 0}, {1, 3, 10},
};

// Role-module state, filled at start-up by the one thread that starts role threads.
uint32_t g_roleProcessors[Thread::kTableRoles];
Thread* g_roleThreads[Thread::kTableRoles];
Thread* g_workers[Thread::kMaxFreeWorkers];
uint32_t g_workerCount = 0;
Kestle::Semaphore* g_startSignal = nullptr;

// Moves a worker to a priority unless it is locked or there already.
void SetWorkerPriority(Thread* worker, int32_t priority) {
    if (worker == nullptr || worker->IsPriorityLocked())
        return;
    if (worker->GetCurrentPriority() == priority)
        return;
    worker->SetPriority(priority);
}

} // namespace

void Thread::Run() {
    Fpu::SetDefaultControlWord();
    ThreadLocal::Set(kRoleWord, m_role);
    if (m_roleName != nullptr && m_roleName[0] != '\0')
        Platform::SetCurrentThreadName(m_roleName);
    ThreadInit();
    if (g_startSignal != nullptr)
        g_startSignal->Release();
    ThreadRun();
    ThreadExit();
    ThreadLocal::RunCleanups();
}

bool Thread::StartWithRole(Thread* thread, uint32_t role, const char* name) {
    if (thread == nullptr || g_startSignal == nullptr)
        return false;
    if (role < kTableRoles) {
        g_roleThreads[role] = thread;
        name = kRoleNames[role];
    }
    thread->m_role = role;
    thread->SetName(name);

    bool started;
    if (role < kTableRoles) {
        thread->m_affinityMask = g_roleProcessors[role];
        thread->m_priority = -1;
        started = thread->Start();
    } else if (role == kRoleFreeWorker) {
        thread->m_affinityMask = kNoAffinity;
        thread->m_priority = -1;
        started = thread->Start();
        // The list holds four: a fifth worker runs but is not listed.
        if (started)
            AddWorker(thread);
    } else {
        started = thread->Start();
    }
    // A thread that never started will not signal: do not wait for it.
    if (!started)
        return false;
    return WaitForStartSignal();
}

void Thread::SetCurrentRole(uint32_t role, const char* name) {
    if (role < kTableRoles)
        name = kRoleNames[role];
    if (name != nullptr && name[0] != '\0')
        Platform::SetCurrentThreadName(name);
    ThreadLocal::Set(kRoleWord, role);
}

void Thread::SetName(const char* name) {
    m_roleName = name;
    Kestle::Thread::SetName(name);
}

void Thread::SetPriority(int32_t priority) {
    if (priority == GetCurrentPriority() || m_priorityLock)
        return;
    Kestle::Thread::SetPriority(priority);
    m_currentPriority.store(priority, std::memory_order_release);
}

void Thread::LowerWorkerPriorities() {
    for (uint32_t i = 0; i < g_workerCount; ++i)
        SetWorkerPriority(g_workers[i], -1);
}

void Thread::RestoreWorkerPriorities() {
    for (uint32_t i = 0; i < g_workerCount; ++i)
        SetWorkerPriority(g_workers[i], 0);
}

void Thread::AddWorker(Thread* thread) {
    if (thread == nullptr || g_workerCount >= kMaxFreeWorkers)
        return;
    g_workers[g_workerCount++] = thread;
}

void Thread::RemoveWorker(Thread* thread) {
    for (uint32_t i = 0; i < g_workerCount; ++i) {
        if (g_workers[i] == thread) {
            for (uint32_t j = i + 1; j < g_workerCount; ++j)
                g_workers[j - 1] = g_workers[j];
            g_workers[--g_workerCount] = nullptr;
            return;
        }
    }
}

uint32_t Thread::GetWorkerCount() { return g_workerCount; }

Thread* Thread::GetWorker(uint32_t index) { return index < g_workerCount ? g_workers[index] : nullptr; }

bool Thread::WaitForStartSignal() {
    if (g_startSignal == nullptr)
        return false;
    g_startSignal->Wait();
    return true;
}

void Thread::InitRoles() {
    ThreadLocal::Reserve(kRoleWord, nullptr);
    ThreadLocal::Reserve(6, nullptr);
    ThreadLocal::Reserve(kTaskIndexWord, nullptr);
    for (Thread*& t : g_roleThreads)
        t = nullptr;
    for (Thread*& w : g_workers)
        w = nullptr;
    g_workerCount = 0;
    if (g_startSignal == nullptr) {
        g_startSignal = new Kestle::Semaphore;
        g_startSignal->Create(0, 1);
    }
}

void Thread::InitRoleProcessors() { InitRoleProcessors(Kestle::GetSystemInfo()->processorCount); }

void Thread::InitRoleProcessors(uint32_t processorCount) {
    uint32_t column = processorCount <= 1 ? 0 : processorCount == 2 ? 1 : 2;
    for (uint32_t role = 0; role < kTableRoles; ++role)
        g_roleProcessors[role] = kRoleMasks[role][column];
}

void Thread::ShutdownRoles() {
    if (g_startSignal != nullptr) {
        g_startSignal->Close();
        delete g_startSignal;
        g_startSignal = nullptr;
    }
    for (uint32_t& mask : g_roleProcessors)
        mask = 0;
}

const char* Thread::GetRoleTableName(uint32_t role) { return role < kTableRoles ? kRoleNames[role] : nullptr; }

uint32_t Thread::GetRoleProcessorMask(uint32_t role) { return role < kTableRoles ? g_roleProcessors[role] : 0; }

Thread* Thread::GetRoleThread(uint32_t role) { return role < kTableRoles ? g_roleThreads[role] : nullptr; }

} // namespace System
