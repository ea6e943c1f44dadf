#include "ostrel/core/callpolicy.h"

// The lock's cached thread id: the same kernel id without a system call per dispatch.
#include "platform/sync/recursivelock.h"

namespace Ostrel {

void SingleThreadCallPolicy::Enter() {
    if (m_nesting.load(std::memory_order_relaxed) == 0)
        m_owner.store(::Platform::Sync::CurrentThreadId(), std::memory_order_relaxed);
    m_nesting.fetch_add(1, std::memory_order_relaxed);
}

uint32_t SingleThreadCallPolicy::Leave() {
    if (m_nesting.load(std::memory_order_relaxed) == 1)
        m_owner.store(0, std::memory_order_relaxed);
    return m_nesting.fetch_sub(1, std::memory_order_relaxed) - 1;
}

bool SingleThreadCallPolicy::IsCurrentThread() const {
    return m_owner.load(std::memory_order_relaxed) == ::Platform::Sync::CurrentThreadId();
}

} // namespace Ostrel
