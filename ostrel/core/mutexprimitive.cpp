#include "ostrel/core/mutexprimitive.h"

#include "ostrel/core/coresettings.h"

namespace Ostrel {

void MutexPrimitive::Enter() {
    if (!IsNoLockFlagSet())
        m_section.Enter();
}

void MutexPrimitive::Leave() {
    if (!IsNoLockFlagSet())
        m_section.Leave();
}

ScopedCS::ScopedCS(MutexPrimitive& lock) : m_lock(lock), m_entered(!IsNoLockFlagSet()) {
    if (m_entered)
        m_lock.EnterRaw();
}

ScopedCS::~ScopedCS() {
    if (m_entered)
        m_lock.LeaveRaw();
}

} // namespace Ostrel
