#pragma once
// A condition variable made of two events: a manual-reset broadcast event and an
// auto-reset signal event. Wake-ups may be spurious (a waiter arriving while a
// broadcast is still set passes straight through): callers re-test their
// condition in a loop.

#include "kestle/thread/event.h"

#include <cstdint>

namespace Kestle {

class CriticalSection;

class ConditionVariable {
public:
    ConditionVariable();

    // The caller holds the lock (once); it is left while sleeping and held again
    // on return.
    void Wait(CriticalSection* lock);
    void Signal();
    void Broadcast();
    int32_t Waiters() const;

private:
    Event m_broadcast;
    Event m_signal;
    int32_t m_waiters = 0;
};

} // namespace Kestle
