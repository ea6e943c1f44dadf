#include "platform/sync/recursivelock.h"

#include "platform/sync/futex.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Platform::Sync {

uint32_t FetchThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

bool RecursiveLock::IsHeldByCaller() const {
    return m_owner.load(std::memory_order_relaxed) == CurrentThreadId();
}

void RecursiveLock::EnterContended() {
    for (uint32_t i = 0; i < m_spinCount; ++i) {
        uint32_t w = m_word.load(std::memory_order_relaxed);
        if (w == 0 && m_word.compare_exchange_weak(w, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        CpuRelax();
    }
    // Sleep with the word at 2 so that Leave knows to wake someone.
    uint32_t w = m_word.exchange(2, std::memory_order_acquire);
    while (w != 0) {
        FutexWait(&m_word, 2, -1);
        w = m_word.exchange(2, std::memory_order_acquire);
    }
}

bool RecursiveLock::TryEnter() {
    const uint32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return true;
    }
    uint32_t expected = 0;
    if (!m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
    return true;
}

void RecursiveLock::WakeOne() { FutexWake(&m_word, 1); }

} // namespace Platform::Sync
