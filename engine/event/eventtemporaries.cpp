#include "engine/event/eventtemporaries.h"

#include "kestle/memory/asanpoison.h"

#include <cstdint>
#include <cstdlib>

EventTemporaries* EventTemporaries::s_instance = nullptr;

EventPool::EventPool() {
    m_first = static_cast<char*>(std::malloc(kFirstBlockSize));
    m_current = m_blockStart = m_first;
    m_blockEnd = m_first ? m_first + kFirstBlockSize : nullptr;
    if (m_first)
        KESTLE_POISON(m_first, kFirstBlockSize);
}

EventPool::~EventPool() {
    Reset();
    if (m_first)
        KESTLE_UNPOISON(m_first, kFirstBlockSize);
    std::free(m_first);
}

void EventPool::AddBlock(size_t size, size_t alignment) {
    const size_t minimum = m_chained ? kLaterBlockSize : kFirstBlockSize;
    const size_t usable = size + alignment > minimum ? size + alignment : minimum;
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + usable));
    if (!header)
        return;
    *header = Header{m_current, m_chained, m_blockStart, m_firstAllocation, m_blockEnd};
    m_chained = header;
    ++m_chainedCount;
    m_blockStart = m_current = reinterpret_cast<char*>(header + 1);
    m_blockEnd = m_blockStart + usable;
    m_firstAllocation = nullptr;
    KESTLE_POISON(m_blockStart, usable);
}

void* EventPool::Allocate(size_t size, size_t alignment) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_current) {
            const uintptr_t at = (uintptr_t(m_current) + alignment - 1) & ~uintptr_t(alignment - 1);
            if (at + size <= uintptr_t(m_blockEnd)) {
                char* block = reinterpret_cast<char*>(at);
                m_current = block + size;
                if (!m_firstAllocation)
                    m_firstAllocation = block;
                KESTLE_UNPOISON(block, size);
                return block;
            }
        }
        AddBlock(size, alignment);
    }
    return nullptr;
}

void EventPool::Reset() {
    while (m_chained) {
        Header* header = m_chained;
        m_current = header->current;
        m_chained = header->previous;
        m_blockStart = header->blockStart;
        m_firstAllocation = header->firstAllocation;
        m_blockEnd = header->blockEnd;
        std::free(header);
        --m_chainedCount;
    }
    m_current = m_blockStart = m_first;
    m_blockEnd = m_first ? m_first + kFirstBlockSize : nullptr;
    m_firstAllocation = nullptr;
    if (m_first)
        KESTLE_POISON(m_first, kFirstBlockSize);
}

void EventTemporaries::Create() {
    if (!s_instance)
        s_instance = new EventTemporaries();
}

void EventTemporaries::Destroy() {
    if (!s_instance)
        return;
    ReleaseAll();
    delete s_instance;
    s_instance = nullptr;
}

void EventTemporaries::AddPooled(Event* event) {
    Set& set = m_sets[m_currentSet];
    event->SetTemporaryGeneration(m_generation.load(std::memory_order_relaxed));
    set.pooled.PushBack(event);
}

Event* EventTemporaries::DuplicateEvent(const Event* event) {
    EventTemporaries* self = s_instance;
    if (!self || !event)
        return nullptr;
    Kestle::ScopedLock hold(&self->m_lock);
    Event* copy = event->Duplicate();
    if (!copy)
        return nullptr;
    copy->SetTemporaryGeneration(self->m_generation.load(std::memory_order_relaxed));
    self->m_sets[self->m_currentSet].heap.PushBack(copy);
    return copy;
}

void EventTemporaries::Free(Set* set) {
    for (uint32_t i = 0; i < set->heap.GetSize(); ++i)
        Object::Delete(set->heap[i]);
    for (uint32_t i = 0; i < set->pooled.GetSize(); ++i)
        set->pooled[i]->~Event();
    set->heap.ForceSize(0);
    set->pooled.ForceSize(0);
    set->pool.Reset();
}

void EventTemporaries::Release() {
    EventTemporaries* self = s_instance;
    if (!self)
        return;
    Kestle::ScopedLock hold(&self->m_lock);
    const uint32_t retired = self->m_currentSet ^ 1u;
    self->Free(&self->m_sets[retired]);
    self->m_currentSet = retired;
    self->m_generation.fetch_add(1, std::memory_order_acq_rel);
}

void EventTemporaries::ReleaseAll() {
    EventTemporaries* self = s_instance;
    if (!self)
        return;
    Kestle::ScopedLock hold(&self->m_lock);
    self->Free(&self->m_sets[0]);
    self->Free(&self->m_sets[1]);
    self->m_generation.fetch_add(2, std::memory_order_acq_rel);
}

uint32_t EventTemporaries::GetGeneration() {
    return s_instance ? s_instance->m_generation.load(std::memory_order_acquire) : 0;
}

bool EventTemporaries::IsPostable(const Event* event) {
    if (!event || event->GetTemporaryGeneration() == 0)
        return true;
    return GetGeneration() - event->GetTemporaryGeneration() <= 1;
}

bool EventTemporaries::IsExpiring(const Event* event) {
    return event && event->GetTemporaryGeneration() != 0 &&
           GetGeneration() - event->GetTemporaryGeneration() >= 1;
}
