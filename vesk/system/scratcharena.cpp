#include "vesk/system/scratcharena.h"

namespace Vesk {

namespace {
constexpr size_t kBlockUnit = 4096;
uintptr_t RoundUp8(uintptr_t p) { return (p + 7) & ~uintptr_t(7); }
} // namespace

ScratchArena::Block* ScratchArena::AddBlock(size_t n) {
    if (n > SIZE_MAX - kBlockUnit)
        return nullptr;
    const size_t size = (n + kBlockUnit) & ~(kBlockUnit - 1);
    void* storage = VeskSystem::HostAlloc(size, 8, m_owner);
    if (storage == nullptr)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage);
    if (!m_blocks.Append(Block{start, size, start})) {
        VeskSystem::HostFree(storage);
        return nullptr;
    }
    return &m_blocks[m_blocks.Count() - 1];
}

void* ScratchArena::Allocate(size_t n) {
    if (m_blocks.Count() == 0) {
        Block* first = AddBlock(n >= kBlockUnit ? n : kBlockUnit - 1);
        if (first == nullptr)
            return nullptr;
        m_firstStart = first->start;
    }
    Block& last = m_blocks[m_blocks.Count() - 1];
    const uintptr_t end = last.start + last.size;
    const uintptr_t p = RoundUp8(last.current);
    // Compared as a distance so that a huge n cannot wrap the pointer.
    if (p >= last.start && p <= end && n <= end - p) {
        last.current = p + n;
        return reinterpret_cast<void*>(p);
    }
    Block* block = AddBlock(n);
    if (block == nullptr)
        return nullptr;
    const uintptr_t q = RoundUp8(block->start);
    block->current = q + n;
    return reinterpret_cast<void*>(q);
}

uintptr_t ScratchArena::Mark() const {
    if (m_blocks.Count() == 0)
        return kEmptyMark;
    return m_blocks[m_blocks.Count() - 1].current;
}

void ScratchArena::SetPosition(uintptr_t p) {
    if (m_blocks.Count() == 0)
        return;
    const uint32_t lastIndex = m_blocks.Count() - 1;
    Block& last = m_blocks[lastIndex];
    last.current = p;
    if (p == last.start && last.start != m_firstStart) {
        VeskSystem::HostFree(reinterpret_cast<void*>(last.start));
        m_blocks.RemoveAt(lastIndex);
    }
}

void ScratchArena::ReleaseTo(uintptr_t mark) {
    if (m_blocks.Count() == 0)
        return;
    if (mark == kEmptyMark)
        mark = m_firstStart;
    // The first block is never dropped, so the walk ends there at the latest.
    while (m_blocks.Count() > 1) {
        const Block& last = m_blocks[m_blocks.Count() - 1];
        if (mark >= last.start && mark <= last.start + last.size)
            break;
        SetPosition(last.start);
    }
    SetPosition(mark);
}

void ScratchArena::Destroy() {
    for (uint32_t i = 0; i < m_blocks.Count(); ++i)
        VeskSystem::HostFree(reinterpret_cast<void*>(m_blocks[i].start));
    m_blocks.Destroy();
    m_firstStart = 0;
}

} // namespace Vesk
