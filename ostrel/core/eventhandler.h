#pragma once
// A fixed set of auto-reset events with one waiter record per event, on which one thread
// (the scheduler's dispatcher) sleeps until work arrives. A wait reports the lowest
// signalled slot; a signal set before the wait is reported at once.

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Ostrel {

class EventHandler;

class Waiter : public RootObject {
public:
    Waiter(EventHandler* handler, uint32_t first, uint32_t second)
        : m_handler(handler), m_first(first), m_second(second) {}

    void Signal() {
        if (!m_set.load(std::memory_order_acquire))
            SignalPending();
    }
    void Reset();
    // True when signalled; a successful test consumes the signal.
    bool Test();
    // The slot index standing in for the system handle; -1 when not in the handler.
    int32_t GetHandle() const;

    EventHandler* GetHandler() const { return m_handler; }
    uint32_t GetFirst() const { return m_first; }
    uint32_t GetSecond() const { return m_second; }

private:
    friend class EventHandler;
    void SignalPending();
    EventHandler* m_handler;
    uint32_t m_first;
    uint32_t m_second;
    // Mirrors the slot's flag (written under the handler's lock) so that signalling an
    // event that is already signalled, as every queueing does while nobody waits, costs
    // one load.
    std::atomic<bool> m_set{false};
};

class EventHandler : public RootObject {
public:
    explicit EventHandler(uint16_t count);
    ~EventHandler() override;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // None when every slot is taken.
    Waiter* CreateWaiter(uint32_t first, uint32_t second);
    // A record that is not in the handler changes nothing.
    void DeleteWaiter(Waiter* waiter);

    // False with 0xE000000C on time-out (milliseconds; 0xFFFFFFFF without limit).
    bool Wait(uint32_t milliseconds, Waiter** out);

    uint16_t GetCount() const { return m_count; }
    uint16_t GetWaiterCount() const;

private:
    friend class Waiter;
    // Under m_lock: the slot of the record, or -1.
    int32_t FindSlotLocked(const Waiter* waiter) const;
    void SetSignal(const Waiter* waiter, bool on);
    bool TakeSignal(const Waiter* waiter);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    uint16_t m_count;
    bool* m_signalled;
    Waiter** m_waiters;
    uint16_t m_created = 0;
};

} // namespace Ostrel
