#include "ostrel/core/coresettings.h"

#include "ostrel/core/mutexprimitive.h"

#include <atomic>

namespace Ostrel {

namespace {
std::atomic<bool> s_threadedScheduling{true};
std::atomic<bool> s_threadSafety{true};
} // namespace

void SetThreadedScheduling(bool on) { s_threadedScheduling.store(on, std::memory_order_relaxed); }
bool GetThreadedScheduling() { return s_threadedScheduling.load(std::memory_order_relaxed); }
void SetThreadSafety(bool on) { s_threadSafety.store(on, std::memory_order_relaxed); }
bool GetThreadSafety() { return s_threadSafety.load(std::memory_order_relaxed); }
void SetNoLockFlag(bool on) { g_noLockFlag.store(on, std::memory_order_relaxed); }

MutexPrimitive& GetCoreLock() {
    static MutexPrimitive lock(2);
    return lock;
}

MutexPrimitive& GetRefCountLock() {
    static MutexPrimitive lock(0);
    return lock;
}

} // namespace Ostrel
