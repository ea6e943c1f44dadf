#pragma once
// The platform's critical section: a recursive lock on one futex word. A thread
// that owns it may enter again; every Enter needs a matching Leave by the same
// thread. Before sleeping, a contended Enter retries up to the spin count.

#include <atomic>
#include <cstdint>

namespace Platform::Sync {

uint32_t FetchThreadId();
inline thread_local uint32_t t_threadId = 0;

// A small integer that names the calling thread (the kernel's thread id).
inline uint32_t CurrentThreadId() {
    if (t_threadId == 0)
        t_threadId = FetchThreadId();
    return t_threadId;
}

class RecursiveLock {
public:
    explicit RecursiveLock(uint32_t spinCount = 0) : m_spinCount(spinCount) {}
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Enter() {
        const uint32_t self = CurrentThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_recursion;
            return;
        }
        uint32_t expected = 0;
        if (!m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            EnterContended();
        m_owner.store(self, std::memory_order_relaxed);
        m_recursion = 1;
    }
    bool TryEnter();
    void Leave() {
        if (--m_recursion != 0)
            return;
        m_owner.store(0, std::memory_order_relaxed);
        if (m_word.exchange(0, std::memory_order_release) == 2)
            WakeOne();
    }

    void SetSpinCount(uint32_t spinCount) { m_spinCount = spinCount; }
    uint32_t SpinCount() const { return m_spinCount; }
    // True when the calling thread holds the lock.
    bool IsHeldByCaller() const;

private:
    void EnterContended();
    void WakeOne();

    // 0 free, 1 held, 2 held with sleepers.
    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_owner{0};
    uint32_t m_recursion = 0;
    uint32_t m_spinCount;
};

} // namespace Platform::Sync
