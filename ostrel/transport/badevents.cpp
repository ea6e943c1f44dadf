#include "ostrel/transport/badevents.h"

#include "ostrel/core/memorymanager.h"

#include <new>

namespace Ostrel {

namespace {
std::atomic<BadEvents*> s_block{nullptr};
constexpr int kBlockLine = 60;
} // namespace

void BadEvents::Increment(uint32_t index) {
    if (index < kCount)
        counters[index].fetch_add(1, std::memory_order_relaxed);
}

void BadEvents::Reset(uint32_t index) {
    if (index < kCount)
        counters[index].store(0, std::memory_order_relaxed);
}

uint32_t BadEvents::Get(uint32_t index) const {
    return index < kCount ? counters[index].load(std::memory_order_relaxed) : 0;
}

void BadEvents::SetFlag(uint32_t bit) { flags.fetch_or(1u << (bit % 32), std::memory_order_relaxed); }
void BadEvents::ClearFlag(uint32_t bit) { flags.fetch_and(~(1u << (bit % 32)), std::memory_order_relaxed); }
bool BadEvents::TestFlag(uint32_t bit) const { return (flags.load(std::memory_order_relaxed) >> (bit % 32)) & 1u; }

void BadEvents::ResetAll() {
    for (auto& counter : counters)
        counter.store(0, std::memory_order_relaxed);
    flags.store(kInitialFlags, std::memory_order_relaxed);
}

void CreateBadEvents() {
    if (s_block.load(std::memory_order_acquire) != nullptr)
        return;
    void* p = MemoryManager::AllocateTagged(sizeof(BadEvents), "StackTracer", kBlockLine);
    if (p == nullptr)
        return;
    auto* block = new (p) BadEvents();
    BadEvents* expected = nullptr;
    if (!s_block.compare_exchange_strong(expected, block, std::memory_order_acq_rel)) {
        block->~BadEvents();
        MemoryManager::Free(p);
    }
}

void DestroyBadEvents() {
    if (BadEvents* block = s_block.exchange(nullptr, std::memory_order_acq_rel)) {
        block->~BadEvents();
        MemoryManager::Free(block);
    }
}

BadEvents* GetBadEvents() { return s_block.load(std::memory_order_acquire); }

void CountBadEvent(uint32_t index) {
    BadEvents* block = GetBadEvents();
    if (block != nullptr)
        block->Increment(index);
}

uint32_t GetBadEventCount(uint32_t index) {
    BadEvents* block = GetBadEvents();
    return block != nullptr ? block->Get(index) : 0;
}

bool IsBadEventFlag1Set() {
    BadEvents* block = GetBadEvents();
    return block == nullptr || block->TestFlag(1);
}

} // namespace Ostrel
