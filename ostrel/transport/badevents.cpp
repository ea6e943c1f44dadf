#include "ostrel/transport/badevents.h"

#include "ostrel/core/memorymanager.h"

#include <new>

namespace Ostrel {

namespace {
std::atomic<BadEvents*> s_block{nullptr};
constexpr int kBlockLine = 60;
} // namespace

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
    if (block != nullptr && index < BadEvents::kCount)
        block->counters[index].fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetBadEventCount(uint32_t index) {
    BadEvents* block = GetBadEvents();
    if (block == nullptr || index >= BadEvents::kCount)
        return 0;
    return block->counters[index].load(std::memory_order_relaxed);
}

} // namespace Ostrel
