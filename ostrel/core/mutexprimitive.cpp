#include "ostrel/core/mutexprimitive.h"

#include "ostrel/core/coresettings.h"

#include <atomic>
#include <cstdio>

namespace Ostrel {

namespace {

std::atomic<uint32_t> s_violations{0};

#ifndef NDEBUG
constexpr uint32_t kOrdered[] = {2, 8, 16};
constexpr uint32_t kMaxHeld = 32;

bool IsOrdered(uint32_t number) {
    for (uint32_t n : kOrdered)
        if (n == number)
            return true;
    return false;
}

// The ordered locks the calling thread holds, innermost last.
thread_local uint32_t t_held[kMaxHeld];
thread_local uint32_t t_heldCount = 0;
#endif

} // namespace

uint32_t MutexPrimitive::GetLockOrderViolations() { return s_violations.load(std::memory_order_relaxed); }

#ifndef NDEBUG
void MutexPrimitive::NoteEntered() {
    if (!IsOrdered(m_number))
        return;
    bool reentered = false;
    for (uint32_t i = 0; i < t_heldCount && i < kMaxHeld; ++i)
        reentered |= t_held[i] == m_number;
    for (uint32_t i = 0; !reentered && i < t_heldCount && i < kMaxHeld; ++i) {
        if (t_held[i] > m_number) {
            s_violations.fetch_add(1, std::memory_order_relaxed);
            std::fprintf(stderr, "Lock order violation: lock %u entered while holding lock %u\n", m_number, t_held[i]);
            break;
        }
    }
    if (t_heldCount < kMaxHeld)
        t_held[t_heldCount] = m_number;
    ++t_heldCount;
}

void MutexPrimitive::NoteLeft() {
    if (!IsOrdered(m_number) || t_heldCount == 0)
        return;
    // Locks are left in reverse order; find the innermost entry of this number.
    for (uint32_t i = t_heldCount; i-- > 0;) {
        if (i < kMaxHeld && t_held[i] == m_number) {
            for (uint32_t j = i; j + 1 < t_heldCount && j + 1 < kMaxHeld; ++j)
                t_held[j] = t_held[j + 1];
            break;
        }
    }
    --t_heldCount;
}
#endif

void MutexPrimitive::Enter() {
    if (!IsNoLockFlagSet()) {
        m_section.Enter();
        NoteEntered();
    }
}

void MutexPrimitive::Leave() {
    if (!IsNoLockFlagSet()) {
        NoteLeft();
        m_section.Leave();
    }
}

} // namespace Ostrel
