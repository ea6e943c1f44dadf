#pragma once
// The platform's critical section: a recursive lock on one futex word. A thread
// that owns it may enter again; every Enter needs a matching Leave by the same
// thread. Before sleeping, a contended Enter retries up to the spin count.

#include <atomic>
#include <cstdint>

namespace Platform::Sync {

// A small integer that names the calling thread (the kernel's thread id).
uint32_t CurrentThreadId();

class RecursiveLock {
public:
    explicit RecursiveLock(uint32_t spinCount = 0) : m_spinCount(spinCount) {}
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Enter();
    bool TryEnter();
    void Leave();

    void SetSpinCount(uint32_t spinCount) { m_spinCount = spinCount; }
    uint32_t SpinCount() const { return m_spinCount; }
    // True when the calling thread holds the lock.
    bool IsHeldByCaller() const;

private:
    void EnterContended();

    // 0 free, 1 held, 2 held with sleepers.
    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_owner{0};
    uint32_t m_recursion = 0;
    uint32_t m_spinCount;
};

} // namespace Platform::Sync
