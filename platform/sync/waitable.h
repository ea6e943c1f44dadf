#pragma once
// Events and semaphores that one thread can wait on together. A waiter registers
// a node with every object it waits on; an object that becomes available hands
// itself to one registered waiter (a compare-exchange on the waiter's word, so a
// waiter is satisfied by exactly one object) or, with nobody to take it, keeps the
// signal or the count.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Platform::Sync {

class Waitable;

struct WaitNode {
    struct Waiter* waiter;
    uint32_t index;  // position of the object in the waiter's list
    WaitNode* next;
    WaitNode* prev;
};

struct Waiter {
    // 0 while waiting, else 1 + the index of the object that satisfied the wait.
    std::atomic<uint32_t> word{0};
};

class Waitable {
public:
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    virtual ~Waitable() = default;

    // Waits until one of the objects is available and takes it. Returns its index,
    // or -1 on time-out (timeoutMs -1: no limit, 0: poll).
    static int32_t WaitAny(Waitable* const* objects, uint32_t count, int64_t timeoutMs);
    bool Wait(int64_t timeoutMs) {
        Waitable* self = this;
        return WaitAny(&self, 1, timeoutMs) == 0;
    }

    // Threads registered as waiting on this object now (for tests).
    uint32_t WaiterCount() const {
        std::lock_guard<std::mutex> hold(m_lock);
        uint32_t n = 0;
        for (WaitNode* w = m_head; w; w = w->next)
            ++n;
        return n;
    }

protected:
    // Under m_lock: whether a waiter could take the object now, and taking it.
    virtual bool IsAvailableLocked() const = 0;
    virtual void TakeLocked() = 0;
    // Under m_lock: hands the object to up to max registered waiters; returns how many.
    uint32_t GrantLocked(uint32_t max);

    mutable std::mutex m_lock;

private:
    void Link(WaitNode* node);
    void Unlink(WaitNode* node);

    WaitNode* m_head = nullptr;
    WaitNode* m_tail = nullptr;
};

class EventObject : public Waitable {
public:
    EventObject(bool initialState, bool autoReset) : m_signalled(initialState), m_autoReset(autoReset) {}
    bool Set();
    bool Reset();
    // Releases the waiters present now (all for a manual-reset event, one for an
    // auto-reset event) and leaves the event clear.
    bool Pulse();

protected:
    bool IsAvailableLocked() const override { return m_signalled; }
    void TakeLocked() override {
        if (m_autoReset)
            m_signalled = false;
    }

private:
    bool m_signalled;
    bool m_autoReset;
};

class SemaphoreObject : public Waitable {
public:
    SemaphoreObject(int32_t initial, int32_t maximum) : m_count(initial), m_maximum(maximum) {}
    // False (and nothing changes) when the count would pass the maximum.
    bool Release(int32_t count);
    int32_t Count() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_count;
    }

protected:
    bool IsAvailableLocked() const override { return m_count > 0; }
    void TakeLocked() override { --m_count; }

private:
    int32_t m_count;
    int32_t m_maximum;
};

} // namespace Platform::Sync
