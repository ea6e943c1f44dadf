#pragma once
// The recursive lock of every locked middleware structure. Enter and Leave honour the
// no-lock flag; the raw forms always lock (the memory manager uses them).

#include "kestle/thread/criticalsection.h"
#include "ostrel/core/coresettings.h"

#include <cstdint>

namespace Ostrel {

class MutexPrimitive {
public:
    explicit MutexPrimitive(uint32_t number = 0) : m_number(number) {}
    MutexPrimitive(const MutexPrimitive& other) : m_number(other.m_number) {}
    MutexPrimitive& operator=(const MutexPrimitive&) = delete;

    void Enter();
    void Leave();
    // Debug check of the lock order core (2) -> dispatch (8) -> queue (16): entering one of
    // these while holding a higher one of them is counted and reported on standard error
    // (debug builds).
    static uint32_t GetLockOrderViolations();
#ifdef NDEBUG
    void NoteEntered() {}
    void NoteLeft() {}
#else
    void NoteEntered();
    void NoteLeft();
#endif
    void EnterRaw() { m_section.Enter(); }
    void LeaveRaw() { m_section.Leave(); }
    bool IsHeldByCaller() const { return m_section.IsHeldByCaller(); }
    uint32_t GetNumber() const { return m_number; }

private:
    Kestle::CriticalSection m_section;
    uint32_t m_number;
};

// Enters at construction and leaves at destruction. The flag is read once, so a scope
// stays balanced when the locking mode changes inside it.
class ScopedCS {
public:
    explicit ScopedCS(MutexPrimitive& lock) : m_lock(lock), m_entered(!IsNoLockFlagSet()) {
        if (m_entered) {
            m_lock.EnterRaw();
            m_lock.NoteEntered();
        }
    }
    ~ScopedCS() {
        if (m_entered) {
            m_lock.NoteLeft();
            m_lock.LeaveRaw();
        }
    }
    ScopedCS(const ScopedCS&) = delete;
    ScopedCS& operator=(const ScopedCS&) = delete;

private:
    MutexPrimitive& m_lock;
    bool m_entered;
};

} // namespace Ostrel
