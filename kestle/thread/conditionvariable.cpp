#include "kestle/thread/conditionvariable.h"

#include "kestle/thread/atomic.h"
#include "kestle/thread/criticalsection.h"

namespace Kestle {

ConditionVariable::ConditionVariable() {
    m_broadcast.Create(false, false);
    m_signal.Create(false, true);
}

int32_t ConditionVariable::Waiters() const {
    return AtomicCompareExchange(const_cast<int32_t*>(&m_waiters), 0, 0);
}

void ConditionVariable::Wait(CriticalSection* lock) {
    AtomicIncrement(&m_waiters);
    lock->Leave();
    // Broadcast first: when both are set, the broadcast wins.
    const bool fromBroadcast = WaitForEither(m_broadcast, m_signal);
    lock->Enter();
    // The last waiter woken by a broadcast closes it.
    if (AtomicDecrement(&m_waiters) == 0 && fromBroadcast)
        m_broadcast.Reset();
}

void ConditionVariable::Signal() {
    if (Waiters() > 0)
        m_signal.Set();
}

void ConditionVariable::Broadcast() {
    if (Waiters() > 0)
        m_broadcast.Set();
}

} // namespace Kestle
