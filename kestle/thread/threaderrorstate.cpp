#include "kestle/thread/threaderrorstate.h"

#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadcontext.h"

#include <atomic>

namespace Kestle {

namespace {

std::atomic<ThreadErrorState*> g_errorState{nullptr};

uint32_t PerThreadAccessor(uint32_t operation, uint32_t code) {
    ThreadErrorState* state = g_errorState.load(std::memory_order_acquire);
    if (state == nullptr || state->GetRegistry() == nullptr)
        return static_cast<uint32_t>(ErrorCode::Unknown);
    ThreadContextRegistry* registry = state->GetRegistry();
    if (operation == kErrorSet) {
        registry->SetSlot(state->GetErrorSlot(), code);
        return code;
    }
    return static_cast<uint32_t>(registry->GetSlot(state->GetErrorSlot()));
}

} // namespace

ThreadErrorState::ThreadErrorState() : m_lock(&m_lockStorage) {}

bool ThreadErrorState::StartUp(ThreadContextRegistry* registry) {
    if (registry == nullptr)
        return false;
    int32_t threadSlot = registry->AllocateSlot();
    int32_t errorSlot = registry->AllocateSlot();
    if (threadSlot < 0 || errorSlot < 0) {
        registry->FreeSlot(threadSlot);
        registry->FreeSlot(errorSlot);
        return false;
    }
    m_registry = registry;
    m_threadSlot = threadSlot;
    m_errorSlot = errorSlot;
    g_errorState.store(this, std::memory_order_release);
    m_savedAccessor = SetErrorAccessor(PerThreadAccessor);
    return true;
}

void ThreadErrorState::ShutDown() {
    if (m_registry == nullptr)
        return;
    SetErrorAccessor(m_savedAccessor); // null gives the built-in one
    m_savedAccessor = nullptr;
    g_errorState.store(nullptr, std::memory_order_release);
    // A thread still registering reads the slots under this lock.
    ScopedLock hold(m_lock);
    m_registry->FreeSlot(m_threadSlot);
    m_registry->FreeSlot(m_errorSlot);
    m_threadSlot = -1;
    m_errorSlot = -1;
    m_registry = nullptr;
}

ThreadErrorState* GetThreadErrorState() { return g_errorState.load(std::memory_order_acquire); }

} // namespace Kestle
