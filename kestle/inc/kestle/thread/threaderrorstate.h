#pragma once
// The per-thread error state: installed at framework start-up, it keeps each thread's
// last framework error code in a slot of the thread's context, and the thread's
// framework thread object in a second slot. Its lock is the one under which thread
// objects register their contexts (taken before the registry's lock).

#include "kestle/thread/criticalsection.h"
#include "kestle/thread/errorcodes.h"

#include <cstdint>

namespace Kestle {

class ThreadContextRegistry;

class ThreadErrorState {
public:
    ThreadErrorState();
    ThreadErrorState(const ThreadErrorState&) = delete;
    ThreadErrorState& operator=(const ThreadErrorState&) = delete;

    // Takes the thread-object slot, then the error-code slot, saves the accessor in
    // force and installs the per-thread one. False when the slots are not available
    // (nothing is installed then).
    bool StartUp(ThreadContextRegistry* registry);
    // Restores the saved accessor (the built-in one when none was saved) and frees
    // both slots.
    void ShutDown();

    int32_t GetErrorSlot() const { return m_errorSlot; }
    int32_t GetThreadSlot() const { return m_threadSlot; }
    CriticalSection* GetLock() { return m_lock; }
    ThreadContextRegistry* GetRegistry() const { return m_registry; }

private:
    int32_t m_errorSlot = -1;
    int32_t m_threadSlot = -1;
    CriticalSection* m_lock;
    CriticalSection m_lockStorage;
    ErrorAccessor m_savedAccessor = nullptr;
    ThreadContextRegistry* m_registry = nullptr;
};

// The state in force; null before start-up and after shutdown.
ThreadErrorState* GetThreadErrorState();

} // namespace Kestle
