#include "ostrel/core/workerthreads.h"

#include "ostrel/core/log.h"
#include "ostrel/core/objectthread.h"

#include <cstdio>

namespace Ostrel {

namespace {
constexpr int kThreadLine = 60;
using WorkerThread = ObjectThread<WorkerThreads, int>;
} // namespace

WorkerThreads::WorkerThreads() = default;

WorkerThreads::~WorkerThreads() {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_TEARDOWN))
        log->Print("Stopping the worker threads");
    Stop();
}

uint32_t WorkerThreads::Loop(int) {
    OnThreadStart();
    while (GetState() == kRunning)
        WorkStep();
    OnThreadEnd();
    return 0;
}

bool WorkerThreads::Start(uint32_t count) {
    ScopedCS hold(m_lock);
    if (GetState() != kStopped)
        return false;
    m_state.store(kRunning, std::memory_order_release);
    for (uint32_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "WorkerThread ID %u", i);
        auto* thread = new ("WorkerThreads", kThreadLine) WorkerThread(name, this, &WorkerThreads::Loop, 0);
        if (thread == nullptr)
            continue;
        thread->Launch(); // a failed start is recorded by the thread; it stays in the list
        m_threads.push_back(thread);
    }
    return true;
}

bool WorkerThreads::Stop() {
    {
        ScopedCS hold(m_lock);
        if (GetState() != kRunning)
            return false;
        m_state.store(kStopping, std::memory_order_release);
    }
    for (ObjectThreadRoot* thread : m_threads) {
        thread->WaitForTermination(0xFFFFFFFFu);
        delete thread;
    }
    m_threads.clear();
    ScopedCS hold(m_lock);
    m_state.store(kStopped, std::memory_order_release);
    return true;
}

uint32_t WorkerThreads::GetThreadCount() const {
    ScopedCS hold(m_lock);
    return static_cast<uint32_t>(m_threads.size());
}

ObjectThreadRoot* WorkerThreads::GetThread(uint32_t index) const {
    ScopedCS hold(m_lock);
    return index < m_threads.size() ? m_threads[index] : nullptr;
}

} // namespace Ostrel
