#include "ostrel/core/workerthreads.h"

#include "ostrel/core/log.h"

#include "platform/thread/thread.h"

#include <cstdio>

namespace Ostrel {

WorkerThreads::WorkerThreads() = default;

WorkerThreads::~WorkerThreads() {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_TEARDOWN))
        log->Print("Stopping the worker threads");
    Stop();
}

void WorkerThreads::Loop(void* self) {
    auto* pool = static_cast<WorkerThreads*>(self);
    pool->OnThreadStart();
    while (pool->GetState() == kRunning)
        pool->WorkStep();
    pool->OnThreadEnd();
}

bool WorkerThreads::Start(uint32_t count) {
    ScopedCS hold(m_lock);
    if (GetState() != kStopped)
        return false;
    m_state.store(kRunning, std::memory_order_release);
    for (uint32_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "WorkerThread ID %u", i);
        Platform::ThreadHandle* thread = Platform::CreateThread(&WorkerThreads::Loop, this, 0);
        if (thread == nullptr)
            continue;
        Platform::SetThreadName(thread, name);
        Platform::ResumeThread(thread);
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
    for (Platform::ThreadHandle* thread : m_threads) {
        Platform::JoinThread(thread, Platform::kInfinite);
        Platform::CloseThread(thread);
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

Platform::ThreadHandle* WorkerThreads::GetThread(uint32_t index) const {
    ScopedCS hold(m_lock);
    return index < m_threads.size() ? m_threads[index] : nullptr;
}

} // namespace Ostrel
