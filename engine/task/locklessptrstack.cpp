#include "engine/task/locklessptrstack.h"

#include "kestle/memory/memalloc.h"

#include <atomic>
#include <cstring>

namespace System {

namespace {

void StoreItem(void** slot, void* value) { std::atomic_ref<void*>(*slot).store(value, std::memory_order_relaxed); }
void* LoadItem(void** slot) { return std::atomic_ref<void*>(*slot).load(std::memory_order_relaxed); }

} // namespace

LocklessPtrStack::~LocklessPtrStack() {
    if (m_owned)
        Memory::FreeBlock(m_items);
}

bool LocklessPtrStack::Reserve(int32_t capacity, bool keep) {
    const uint64_t word = m_word.load(std::memory_order_acquire);
    if (capacity > m_capacity) {
        void** items = static_cast<void**>(Memory::AllocateBlock(size_t(capacity) * sizeof(void*)));
        if (items == nullptr)
            return false;
        int32_t count = 0;
        if (keep) {
            count = CountOf(word);
            for (int32_t i = 0; i < count; ++i)
                StoreItem(&items[i], LoadItem(&m_items[i]));
        }
        if (m_owned)
            Memory::FreeBlock(m_items);
        m_items = items;
        m_owned = 1;
        m_capacity = capacity;
        m_word.store(Pack(count, word), std::memory_order_release);
    } else if (!keep) {
        m_word.store(Pack(0, word), std::memory_order_release);
    }
    return true;
}

bool LocklessPtrStack::Push(void* const* items, int32_t n) {
    if (n <= 0)
        return true;
    uint64_t word = m_word.load(std::memory_order_acquire);
    if (int64_t(CountOf(word)) + n > m_capacity)
        return false;
    // Between the read and the exchange the count can only fall (takes), so the
    // items are written again at the new top until the exchange holds.
    for (;;) {
        const int32_t count = CountOf(word);
        for (int32_t i = 0; i < n; ++i)
            StoreItem(&m_items[count + i], items[i]);
        if (m_word.compare_exchange_weak(word, Pack(count + n, word), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            return true;
    }
}

int32_t LocklessPtrStack::PopBatch(int32_t n, void** buffer, int32_t* taken) {
    *taken = 0;
    if (n <= 0)
        return GetCount() > 0 ? 1 : -1;
    uint64_t word = m_word.load(std::memory_order_acquire);
    for (;;) {
        const int32_t old = CountOf(word);
        if (old <= 0)
            return -1;
        const int32_t k = n < old ? n : old;
        const int32_t start = old - k;
        for (int32_t i = 0; i < k; ++i)
            buffer[i] = LoadItem(&m_items[start + i]);
        const uint64_t next = (word & 0xFFFFFFFF00000000ull) | uint32_t(start);
        if (m_word.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
            *taken = k;
            return old - n > 0 ? 1 : 0;
        }
    }
}

void LocklessPtrStack::Clear() { m_word.store(Pack(0, m_word.load(std::memory_order_acquire)), std::memory_order_release); }

} // namespace System
