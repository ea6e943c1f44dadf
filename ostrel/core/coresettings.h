#pragma once
// Process-wide settings the application stores before it creates the middleware core,
// and the no-lock flag with which a single-threaded program skips every middleware lock.

#include <atomic>

namespace Ostrel {

// Whether the core runs its scheduler on a worker thread (on at load).
void SetThreadedScheduling(bool on);
bool GetThreadedScheduling();
// Whether the middleware locks (on at load); the core decides the locking mode from both.
void SetThreadSafety(bool on);
bool GetThreadSafety();

// While set, MutexPrimitive::Enter and Leave do nothing (off at load).
void SetNoLockFlag(bool on);
// Read by every lock and reference change, so inline; constant-initialised.
inline std::atomic<bool> g_noLockFlag{false};
inline bool IsNoLockFlagSet() { return g_noLockFlag.load(std::memory_order_relaxed); }

class MutexPrimitive;
// The core lock (number 2): guards core creation and the instance controls.
MutexPrimitive& GetCoreLock();
// The reference-count lock (number 0), a leaf of the lock order; the counts themselves
// change atomically without it.
MutexPrimitive& GetRefCountLock();

} // namespace Ostrel
