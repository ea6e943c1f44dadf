#include "ostrel/core/objectthread.h"

#include "ostrel/core/log.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/threadvariable.h"
#include "ostrel/transport/stacktracer.h"

#include "platform/crash/crash.h"
#include "platform/faultguard/faultguard.h"
#include "platform/thread/thread.h"

#include <cstdio>

namespace Ostrel {

namespace {

constexpr uint32_t kReleaseTimeout = 30000;
constexpr uint32_t kPollInterval = 10;

std::atomic<int32_t> s_defaultPriority{1};
std::atomic<uint64_t> s_affinityMask{0};
std::atomic<bool> s_catchExceptions{true};
std::atomic<bool> s_catchBreakpoints{false};
std::atomic<bool> s_exitOnException{true};
std::atomic<bool> s_exceptionEndedThread{false};
std::atomic<ObjectThreadRoot::ThreadStartHook> s_threadStartHook{nullptr};
std::atomic<uintptr_t> s_extraThreadValue{0};

// The fault path reads this, not the thread variable, so it takes no lock.
thread_local ObjectThreadRoot* t_current = nullptr;

ThreadVariable<ObjectThreadRoot*>& CurrentObjects() {
    static auto* variable = new ThreadVariable<ObjectThreadRoot*>(nullptr);
    return *variable;
}

bool FaultFilter(int signal, const void* address) {
    ObjectThreadRoot* thread = t_current;
    if (thread == nullptr || !s_catchExceptions.load(std::memory_order_relaxed))
        return false;
    if (signal == ::Platform::FaultSignalTrap() && !s_catchBreakpoints.load(std::memory_order_relaxed))
        return false;
    if (!s_exitOnException.load(std::memory_order_relaxed))
        return false;
    char information[96];
    std::snprintf(information, sizeof information, "signal %d at address %p", signal, address);
    if (StackTracer* tracer = StackTracer::GetStackTracer())
        tracer->TraceException(thread->GetName().CStr(), information, true);
    ::Platform::WriteStandardError("Object thread ");
    ::Platform::WriteStandardError(thread->GetName().CStr() ? thread->GetName().CStr() : "");
    ::Platform::WriteStandardError(" ended by ");
    ::Platform::WriteStandardError(information);
    ::Platform::WriteStandardError("\n");
    s_exceptionEndedThread.store(true, std::memory_order_relaxed);
    ::Platform::TerminateProcessNow(1);
}

} // namespace

ObjectThreadRoot::ObjectThreadRoot(const char* name)
    : m_name(name), m_priority(s_defaultPriority.load(std::memory_order_relaxed)) {
    StackTracer::GetStackTracer(); // made now, not on the fault path
    ::Platform::InstallFaultFilter(&FaultFilter);
}

ObjectThreadRoot::~ObjectThreadRoot() {
    if (m_handle != nullptr)
        ::Platform::CloseThread(m_handle);
}

bool ObjectThreadRoot::Launch() {
    if (m_handle != nullptr) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kInvalidOperation, 0);
        return false;
    }
    m_started.store(false, std::memory_order_release);
    m_released.store(false, std::memory_order_release);
    m_launching.store(true, std::memory_order_release);
    ::Platform::ThreadHandle* handle = ::Platform::CreateThread(&ObjectThreadRoot::Entry, this, 0);
    if (handle == nullptr) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kSystemCallFailed, 0);
        return false;
    }
    m_handle = handle;
    m_threadId.store(::Platform::GetThreadId(handle), std::memory_order_release);
    ::Platform::ResumeThread(handle);
    m_released.store(true, std::memory_order_release);
    while (!m_started.load(std::memory_order_acquire) && !m_finished.load(std::memory_order_acquire))
        ::Platform::SleepMilliseconds(kPollInterval);
    return true;
}

void ObjectThreadRoot::Entry(void* self) {
    auto* thread = static_cast<ObjectThreadRoot*>(self);
    t_current = thread;
    CurrentObjects().Set(thread);
    thread->Main();
}

void ObjectThreadRoot::Main() {
    SpinTest spin(kPollInterval, kReleaseTimeout);
    while (!m_released.load(std::memory_order_acquire) && spin.Step("ObjectThreadRoot", __LINE__, "!m_bSyncThread")) {
    }
    uint64_t mask = s_affinityMask.load(std::memory_order_relaxed);
    if (mask != 0)
        SetAffinity(mask);
    ::Platform::SetThreadPriority(m_handle, m_priority); // refused without the right: ignored
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_INIT))
        log->Print("Thread %s has been created", m_name.CStr() ? m_name.CStr() : "");
    uint32_t id = ::Platform::GetCurrentThreadId();
    if (log->HasAnyFlag(TraceLog::TRACE_INIT))
        log->Print("Thread %s has the ID : 0x%x", m_name.CStr() ? m_name.CStr() : "", id);
    m_threadId.store(id, std::memory_order_release);
    m_finished.store(false, std::memory_order_release);
    if (ThreadStartHook hook = s_threadStartHook.load(std::memory_order_acquire))
        hook(this);
    Run();
    m_finished.store(true, std::memory_order_release);
    t_current = nullptr;
    ThreadVariableRegistry::Get().ThreadEnded();
}

bool ObjectThreadRoot::WaitForTermination(uint32_t milliseconds) {
    if (m_handle == nullptr)
        return true;
    if (!::Platform::JoinThread(m_handle, milliseconds)) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kTimeout, 0);
        return false;
    }
    ::Platform::CloseThread(m_handle);
    m_handle = nullptr;
    return true;
}

void ObjectThreadRoot::SetPriority(int32_t priority) {
    m_priority = priority;
    if (m_handle != nullptr)
        ::Platform::SetThreadPriority(m_handle, priority);
}

uint64_t ObjectThreadRoot::SetAffinity(uint64_t mask) {
    uint64_t previous = 0;
    TraceLog* log = TraceLog::GetInstance();
    bool ok = m_handle != nullptr && ::Platform::GetThreadAffinity(m_handle, &previous) &&
              ::Platform::SetThreadAffinity(m_handle, mask);
    if (log->HasAnyFlag(TraceLog::TRACE_INIT)) {
        if (ok)
            log->Print("Thread ID : 0x%x is using affinity mask %llu , Old affinity mask is %llu", GetThreadId(),
                       static_cast<unsigned long long>(mask), static_cast<unsigned long long>(previous));
        else
            log->Print("SetThreadAffinity failed to set thread id : 0x%x  to new value: %llu, error=0x%x", GetThreadId(),
                       static_cast<unsigned long long>(mask), SystemError::GetLastErrorCode());
    }
    return ok ? previous : 0;
}

ObjectThreadRoot* ObjectThreadRoot::GetCurrentThreadObject() { return t_current; }

const char* ObjectThreadRoot::GetCurrentThreadName() {
    ObjectThreadRoot* thread = t_current;
    return thread ? thread->m_name.CStr() : nullptr;
}

void ObjectThreadRoot::SetThreadStartHook(ThreadStartHook hook) { s_threadStartHook.store(hook, std::memory_order_release); }
ObjectThreadRoot::ThreadStartHook ObjectThreadRoot::GetThreadStartHook() {
    return s_threadStartHook.load(std::memory_order_acquire);
}
void ObjectThreadRoot::SetExtraThreadValue(uintptr_t value) { s_extraThreadValue.store(value, std::memory_order_release); }
uintptr_t ObjectThreadRoot::GetExtraThreadValue() { return s_extraThreadValue.load(std::memory_order_acquire); }
int32_t ObjectThreadRoot::GetDefaultPriority() { return s_defaultPriority.load(std::memory_order_relaxed); }
void ObjectThreadRoot::SetDefaultPriority(int32_t priority) { s_defaultPriority.store(priority, std::memory_order_relaxed); }
void ObjectThreadRoot::SetDefaultAffinityMask(uint64_t mask) { s_affinityMask.store(mask, std::memory_order_relaxed); }
bool ObjectThreadRoot::ExceptionEndedThread() { return s_exceptionEndedThread.load(std::memory_order_relaxed); }
void ObjectThreadRoot::SetCatchThreadExceptions(bool on) { s_catchExceptions.store(on, std::memory_order_relaxed); }
void ObjectThreadRoot::SetCatchBreakpoints(bool on) { s_catchBreakpoints.store(on, std::memory_order_relaxed); }
void ObjectThreadRoot::SetExitOnThreadException(bool on) { s_exitOnException.store(on, std::memory_order_relaxed); }

} // namespace Ostrel
