#include "kestle/thread/thread.h"

#include "kestle/thread/scopedlock.h"
#include "kestle/thread/systeminfo.h"
#include "kestle/thread/threaderrorstate.h"

#include "platform/thread/thread.h"

#include <cstring>

namespace Kestle {

namespace {

// Debugger naming is on in this program.
constexpr int32_t kThreadNamingSwitch = 2;
// Platforms that can pin a thread to the first processor only; never this one.
constexpr bool kFirstProcessorOnlyPlatform = false;

// Registration runs under the error state's lock, taken before the registry's.
void RegisterContext(Thread* thread, ThreadContext* context) {
    ThreadErrorState* errors = GetThreadErrorState();
    ThreadContextRegistry* registry = GetThreadContextRegistry();
    if (registry == nullptr)
        return;
    ScopedLock lock(errors != nullptr ? errors->GetLock() : nullptr);
    registry->Register(context);
    if (errors != nullptr && errors->GetThreadSlot() >= 0)
        context->slots[errors->GetThreadSlot()] = reinterpret_cast<uintptr_t>(thread);
}

void UnregisterContext(uint32_t threadId) {
    ThreadErrorState* errors = GetThreadErrorState();
    ThreadContextRegistry* registry = GetThreadContextRegistry();
    if (registry == nullptr)
        return;
    ScopedLock lock(errors != nullptr ? errors->GetLock() : nullptr);
    registry->Unregister(threadId);
}

} // namespace

Thread::Thread() : m_lock(&m_lockStorage) {
    m_started.Create(false, false);
    m_finished.Create(false, false);
}

Thread::~Thread() {
    m_finished.Close();
    m_started.Close();
}

uint32_t Thread::GetProcessorMask() {
    uint32_t count = GetSystemInfo()->processorCount;
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

bool Thread::WaitStarted(uint32_t milliseconds) { return m_started.WaitTimeout(milliseconds); }

bool Thread::Join(uint32_t milliseconds) {
    if (!IsThreadAlive(GetThreadId()))
        return true;
    if (!m_finished.WaitTimeout(milliseconds))
        return false;
    while (IsThreadAlive(GetThreadId()))
        Platform::YieldThread();
    return true;
}

bool Thread::IsRunnable() { return false; }
void Thread::ApplyPriority() {}
void Thread::ApplyPriorityBoost() {}
bool Thread::ApplyAffinity() { return true; }
void Thread::ApplyName() {}

bool Thread::StartWith(int32_t priority, uint32_t stackSize, uint32_t affinityMask) {
    m_priority = priority;
    if (stackSize != 0)
        m_stackSize = stackSize;
    m_affinityMask = affinityMask;
    return Start();
}

void Thread::SetName(const char* name) {
    if (name == nullptr)
        name = "";
    std::strncpy(m_name, name, kNameSize - 1);
    m_name[kNameSize - 1] = '\0';
    if (GetState() != kStateStopped)
        ApplyName();
}

bool Thread::SetAffinity(uint32_t mask) {
    if ((mask & GetProcessorMask()) == 0)
        return false;
    m_affinityMask = mask;
    return GetState() != kStateStopped ? ApplyAffinity() : false;
}

void Thread::SetPriority(int32_t priority) {
    m_priority = priority;
    if (GetState() != kStateStopped)
        ApplyPriority();
}

PlatformThread::~PlatformThread() {
    m_state.store(kStateStopped, std::memory_order_release);
    if (m_handle != nullptr) {
        Platform::CloseThread(m_handle);
        m_handle = nullptr;
    }
}

void PlatformThread::ThreadProcedure(void* argument) {
    auto* thread = static_cast<PlatformThread*>(argument);
    thread->ApplyName();
    RegisterContext(thread, &thread->m_context);
    thread->m_started.Set();
    thread->Run();
    thread->m_state.exchange(kStateStopped, std::memory_order_acq_rel);
    UnregisterContext(thread->GetThreadId());
    // The last touch of the object: a joiner may destroy it from here on.
    thread->m_finished.Set();
}

bool PlatformThread::Start(void*) {
    ScopedLock lock(m_lock);
    if (GetState() != kStateStopped)
        return false;
    if (m_handle != nullptr) {
        // The body has returned; let the old thread finish leaving before its record
        // and events are reused.
        Platform::JoinThread(m_handle, Platform::kInfinite);
        Platform::CloseThread(m_handle);
        m_handle = nullptr;
    }
    // A restarted object must not report the previous run as started or finished.
    m_started.Reset();
    m_finished.Reset();
    m_context.Initialize(0);
    m_handle = Platform::CreateThread(ThreadProcedure, this, m_stackSize);
    if (m_handle == nullptr) {
        m_state.store(kStateStopped, std::memory_order_release);
        return false;
    }
    uint32_t id = Platform::GetThreadId(m_handle);
    m_context.threadId = id;
    m_threadId.store(id, std::memory_order_release);
    m_state.store(kStateSuspended, std::memory_order_release);
    ApplyAffinity();
    ApplyPriority();
    ApplyPriorityBoost();
    ApplyName();
    Resume(true);
    return true;
}

void PlatformThread::Suspend() {
    if (GetThreadId() == Platform::GetCurrentThreadId())
        return;
    ScopedLock lock(m_lock);
    int32_t state = GetState();
    if ((state == kStateRunning || state == kStateSuspended) && m_handle != nullptr) {
        if (Platform::SuspendThread(m_handle) >= 0)
            m_state.store(kStateSuspended, std::memory_order_release);
    }
}

bool PlatformThread::Resume(bool all) {
    ScopedLock lock(m_lock);
    if (GetState() != kStateSuspended || m_handle == nullptr)
        return false;
    int32_t previous = Platform::ResumeThread(m_handle);
    if (all) {
        while (previous > 1)
            previous = Platform::ResumeThread(m_handle);
    } else if (previous > 1) {
        return false;
    }
    int32_t expected = kStateSuspended;
    m_state.compare_exchange_strong(expected, kStateRunning, std::memory_order_acq_rel);
    return true;
}

bool PlatformThread::Join(uint32_t milliseconds) {
    if (m_handle == nullptr)
        return true;
    return Platform::JoinThread(m_handle, milliseconds == kInfinite ? Platform::kInfinite : milliseconds);
}

bool PlatformThread::IsRunnable() { return true; }

void PlatformThread::ApplyPriority() {
    if (m_handle != nullptr)
        Platform::SetThreadPriority(m_handle, m_priority); // refusals are ignored
}

// The platform has no priority boost to switch off.
void PlatformThread::ApplyPriorityBoost() {}

bool PlatformThread::ApplyAffinity() {
    if (m_affinityMask == kNoAffinity)
        return false;
    if (kFirstProcessorOnlyPlatform)
        return m_affinityMask == 1;
    if (m_handle == nullptr)
        return true;
    return Platform::SetThreadAffinity(m_handle, m_affinityMask);
}

void PlatformThread::ApplyName() {
    if (kThreadNamingSwitch != 2 || m_name[0] == '\0' || m_handle == nullptr)
        return;
    if (GetThreadId() == Platform::GetCurrentThreadId())
        Platform::SetCurrentThreadName(m_name);
    else
        Platform::SetThreadName(m_handle, m_name);
}

LeechThread::LeechThread() {
    m_state.store(kStateRunning, std::memory_order_release);
    m_handle = Platform::AttachCurrentThread();
    uint32_t id = Platform::GetCurrentThreadId();
    m_context.Initialize(id);
    m_threadId.store(id, std::memory_order_release);
    if (GetProcessorMask() & 1u) {
        m_affinityMask = 1;
        ApplyAffinity();
    }
    RegisterContext(this, &m_context);
    SetName("Kestle::LeechThread");
    ApplyName();
}

LeechThread::~LeechThread() {
    m_state.store(kStateStopped, std::memory_order_release);
    UnregisterContext(GetThreadId());
}

} // namespace Kestle
