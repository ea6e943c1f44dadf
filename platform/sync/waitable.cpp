#include "platform/sync/waitable.h"

#include "platform/sync/futex.h"

#include <chrono>

namespace Platform::Sync {

namespace {
constexpr uint32_t kMaxObjects = 8;
}

void Waitable::Link(WaitNode* node) {
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
}

void Waitable::Unlink(WaitNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
}

uint32_t Waitable::GrantLocked(uint32_t max) {
    uint32_t granted = 0;
    for (WaitNode* n = m_head; n && granted < max; n = n->next) {
        uint32_t expected = 0;
        if (n->waiter->word.compare_exchange_strong(expected, n->index + 1, std::memory_order_acq_rel)) {
            FutexWake(&n->waiter->word, 1);
            ++granted;
        }
    }
    return granted;
}

int32_t Waitable::WaitAny(Waitable* const* objects, uint32_t count, int64_t timeoutMs) {
    if (count == 0 || count > kMaxObjects)
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        if (!objects[i])
            return -1;
    Waiter waiter;
    WaitNode nodes[kMaxObjects];
    uint32_t registered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Waitable* o = objects[i];
        std::lock_guard<std::mutex> hold(o->m_lock);
        if (waiter.word.load(std::memory_order_acquire) != 0)
            break;  // an earlier object has already been handed to us
        if (o->IsAvailableLocked()) {
            uint32_t expected = 0;
            if (waiter.word.compare_exchange_strong(expected, i + 1, std::memory_order_acq_rel))
                o->TakeLocked();
            break;
        }
        nodes[i] = WaitNode{&waiter, i, nullptr, nullptr};
        o->Link(&nodes[i]);
        registered = i + 1;
    }
    if (waiter.word.load(std::memory_order_acquire) == 0 && timeoutMs != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (waiter.word.load(std::memory_order_acquire) == 0) {
            int64_t left = -1;
            if (timeoutMs > 0) {
                left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                           .count();
                if (left <= 0)
                    break;
            }
            FutexWait(&waiter.word, 0, left);
        }
    }
    // A hand-over may land until the last node is gone; the word then says so.
    for (uint32_t i = 0; i < registered; ++i) {
        std::lock_guard<std::mutex> hold(objects[i]->m_lock);
        objects[i]->Unlink(&nodes[i]);
    }
    const uint32_t word = waiter.word.load(std::memory_order_acquire);
    return word ? static_cast<int32_t>(word - 1) : -1;
}

bool EventObject::Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_autoReset) {
        if (GrantLocked(1) == 0)
            m_signalled = true;
    } else {
        m_signalled = true;
        GrantLocked(UINT32_MAX);
    }
    return true;
}

bool EventObject::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = false;
    return true;
}

bool EventObject::Pulse() {
    std::lock_guard<std::mutex> hold(m_lock);
    GrantLocked(m_autoReset ? 1 : UINT32_MAX);
    m_signalled = false;
    return true;
}

bool SemaphoreObject::Release(int32_t count) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (count <= 0 || count > m_maximum - m_count)
        return false;
    const uint32_t handed = GrantLocked(static_cast<uint32_t>(count));
    m_count += count - static_cast<int32_t>(handed);
    return true;
}

} // namespace Platform::Sync
