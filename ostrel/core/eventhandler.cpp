#include "ostrel/core/eventhandler.h"

#include "ostrel/core/memorymanager.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/time.h"

#include <chrono>
#include <cstring>

namespace Ostrel {

namespace {
constexpr int kArrayLine = 50;
constexpr int kWaiterLine = 80;
} // namespace

void Waiter::SignalPending() { m_handler->SetSignal(this, true); }
void Waiter::Reset() { m_handler->SetSignal(this, false); }
bool Waiter::Test() { return m_handler->TakeSignal(this); }

int32_t Waiter::GetHandle() const {
    std::lock_guard<std::mutex> hold(m_handler->m_lock);
    return m_handler->FindSlotLocked(this);
}

EventHandler::EventHandler(uint16_t count) : m_count(count) {
    m_signalled = static_cast<bool*>(MemoryManager::AllocateArrayTagged(count ? count : 1, "EventHandler", kArrayLine));
    m_waiters = static_cast<Waiter**>(
        MemoryManager::AllocateArrayTagged(sizeof(Waiter*) * (count ? count : 1), "EventHandler", kArrayLine));
    if (m_signalled == nullptr || m_waiters == nullptr) {
        MemoryManager::FreeArray(m_signalled);
        MemoryManager::FreeArray(m_waiters);
        m_signalled = nullptr;
        m_waiters = nullptr;
        m_count = 0;
        return;
    }
    std::memset(m_signalled, 0, count);
    std::memset(m_waiters, 0, sizeof(Waiter*) * count);
}

EventHandler::~EventHandler() {
    for (uint16_t i = 0; i < m_count; ++i)
        delete m_waiters[i];
    MemoryManager::FreeArray(m_signalled);
    MemoryManager::FreeArray(m_waiters);
}

int32_t EventHandler::FindSlotLocked(const Waiter* waiter) const {
    for (uint16_t i = 0; i < m_count; ++i)
        if (waiter != nullptr && m_waiters[i] == waiter)
            return i;
    return -1;
}

Waiter* EventHandler::CreateWaiter(uint32_t first, uint32_t second) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (uint16_t i = 0; i < m_count; ++i) {
        if (m_waiters[i] != nullptr)
            continue;
        auto* waiter = new ("EventHandler", kWaiterLine) Waiter(this, first, second);
        if (waiter == nullptr)
            return nullptr;
        m_waiters[i] = waiter;
        ++m_created;
        m_signalled[i] = false;
        return waiter;
    }
    return nullptr;
}

void EventHandler::DeleteWaiter(Waiter* waiter) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const int32_t slot = FindSlotLocked(waiter);
        if (slot < 0)
            return;
        m_signalled[slot] = false;
        waiter->m_set.store(false, std::memory_order_release);
        m_waiters[slot] = nullptr;
        --m_created;
    }
    delete waiter;
}

void EventHandler::SetSignal(const Waiter* waiter, bool on) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const int32_t slot = FindSlotLocked(waiter);
        if (slot < 0)
            return;
        m_signalled[slot] = on;
        m_waiters[slot]->m_set.store(on, std::memory_order_release);
    }
    if (on)
        m_wake.notify_all();
}

bool EventHandler::TakeSignal(const Waiter* waiter) {
    std::lock_guard<std::mutex> hold(m_lock);
    const int32_t slot = FindSlotLocked(waiter);
    if (slot < 0 || !m_signalled[slot])
        return false;
    m_signalled[slot] = false;
    m_waiters[slot]->m_set.store(false, std::memory_order_release);
    return true;
}

uint16_t EventHandler::GetWaiterCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_created;
}

bool EventHandler::Wait(uint32_t milliseconds, Waiter** out) {
    std::unique_lock<std::mutex> hold(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The lowest signalled slot with a record; a signal in an empty slot is dropped.
        for (uint16_t i = 0; i < m_count; ++i) {
            if (!m_signalled[i])
                continue;
            m_signalled[i] = false;
            if (m_waiters[i] != nullptr) {
                m_waiters[i]->m_set.store(false, std::memory_order_release);
                if (out)
                    *out = m_waiters[i];
                return true;
            }
        }
        if (milliseconds == Time::kInfinite) {
            m_wake.wait(hold);
        } else if (m_wake.wait_until(hold, deadline) == std::cv_status::timeout) {
            bool any = false;
            for (uint16_t i = 0; i < m_count; ++i)
                any = any || (m_signalled[i] && m_waiters[i] != nullptr);
            if (!any) {
                hold.unlock();
                SystemError::SignalError(nullptr, 0, SystemError::kTimeout, 0);
                return false;
            }
        }
    }
}

} // namespace Ostrel
