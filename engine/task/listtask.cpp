#include "engine/task/listtask.h"

#include "engine/task/taskscheduler.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>

namespace System {

ListTaskBase::ListTaskBase() : Task(1, 255, nullptr) {}

ListTaskBase::~ListTaskBase() { ReleaseItems(); }

void ListTaskBase::ReleaseItems() {
    if (m_ownsItems != 0 && m_items != nullptr)
        Memory::FreeBlock(m_items);
    m_items = nullptr;
    m_capacity = 0;
    m_ownsItems = 1;
    m_remaining.store(0, std::memory_order_release);
}

bool ListTaskBase::Reserve(int32_t n, int32_t keep) {
    if (n <= m_capacity && m_ownsItems != 0)
        return true;
    void** block = static_cast<void**>(Memory::AllocateBlock(size_t(n) * sizeof(void*)));
    if (block == nullptr)
        return false;
    if (keep > 0 && m_items != nullptr)
        std::memcpy(block, m_items, size_t(keep) * sizeof(void*));
    if (m_ownsItems != 0 && m_items != nullptr)
        Memory::FreeBlock(m_items);
    m_items = block;
    m_capacity = n;
    m_ownsItems = 1;
    return true;
}

void ListTaskBase::Borrow(void** items, int32_t count) {
    if (m_ownsItems != 0 && m_items != nullptr)
        Memory::FreeBlock(m_items);
    m_items = items;
    m_capacity = count;
    m_ownsItems = 0;
    m_remaining.store(items != nullptr ? count : 0, std::memory_order_release);
}

bool ListTaskBase::AppendRaw(void* item) {
    const int32_t n = GetRemaining() > 0 ? GetRemaining() : 0;
    if (n >= m_capacity || m_ownsItems == 0)
        if (!Reserve(n + 1, n))
            return false;
    m_items[n] = item;
    m_remaining.store(n + 1, std::memory_order_release);
    return true;
}

bool ListTaskBase::CopyItems(ListTaskBase* target, const ListTaskBase* source) {
    if (target == source)
        return true;
    const int32_t n = source->GetRemaining() > 0 ? source->GetRemaining() : 0;
    if (target->m_capacity < source->m_capacity || target->m_ownsItems == 0)
        if (!target->Reserve(source->m_capacity > n ? source->m_capacity : n, 0))
            return false;
    if (n > 0)
        std::memcpy(target->m_items, source->m_items, size_t(n) * sizeof(void*));
    target->m_remaining.store(n, std::memory_order_release);
    return true;
}

bool ListTaskBase::FirstTake(int32_t step, int32_t* first, int32_t* count) {
    Kestle::ScopedLock lock(&m_lock);
    if (GetWorking() >= m_maxWorkers)
        return false;
    if (!Take(step, first, count))
        return false;
    m_working.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool ListTaskBase::Take(int32_t step, int32_t* first, int32_t* count) {
    const int32_t old = m_remaining.fetch_sub(step, std::memory_order_acq_rel);
    if (old - step > 0) {
        *first = old - step;
        *count = step;
        return true;
    }
    if (old <= 0) {
        m_remaining.fetch_add(step, std::memory_order_acq_rel);
        return false;
    }
    // The last items: give back the surplus and leave the scheduler's queue.
    *first = 0;
    *count = old;
    m_remaining.fetch_add(step - old, std::memory_order_acq_rel);
    Kestle::ScopedLock lock(&m_lock);
    BeginExecution();
    return true;
}

void ListTaskBase::ReleaseWorker() {
    Kestle::ScopedLock lock(&m_lock);
    if (m_working.fetch_sub(1, std::memory_order_acq_rel) == 1 && GetState() == kScheduled && IsEmpty())
        BeginExecution();
}

void ListTaskBase::Execute() {
    const int32_t step = m_batchSize > 1 ? m_batchSize : 1;
    int32_t first = 0;
    int32_t count = 0;
    if (FirstTake(step, &first, &count)) {
        TaskScheduler* scheduler = GetTaskScheduler();
        const int32_t wakeCount = scheduler->GetWakeCount();
        if (m_before.IsBound())
            m_before();
        for (;;) {
            if (step == 1 && m_items[first] == nullptr)
                break;
            ProcessItems(m_items + first, count);
            // Work other threads could take was queued: give way, the rest stays queued.
            if (scheduler->GetWakeCount() != wakeCount)
                break;
            if (!Take(step, &first, &count))
                break;
        }
        if (m_after.IsBound())
            m_after();
        ReleaseWorker();
    }
    FinishHandout();
}

} // namespace System
