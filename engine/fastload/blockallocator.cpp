#include "engine/fastload/blockallocator.h"

#include "engine/fastload/preloadblock.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memhook.h"
#include "kestle/thread/scopedlock.h"

#include <new>

BlockAllocator* BlockAllocator::s_instance = nullptr;

BlockAllocator* BlockAllocator::Create(Kestle::Allocator* parent) {
    if (s_instance)
        return s_instance;
    void* memory = System::Memory::AllocateBlockAligned(sizeof(BlockAllocator), alignof(BlockAllocator));
    if (!memory)
        return nullptr;
    s_instance = new (memory) BlockAllocator(parent);
    return s_instance;
}

void BlockAllocator::Destroy() {
    BlockAllocator* instance = s_instance;
    if (!instance)
        return;
    s_instance = nullptr;
    instance->~BlockAllocator();
    System::Memory::FreeBlock(instance);
}

BlockAllocator::BlockAllocator(Kestle::Allocator* parent)
    : Kestle::Allocator(nullptr), m_parent(parent ? parent : System::Memory::DefaultHeap), m_hook(this) {
    if (Kestle::GetMemoryHook())
        m_hook.InsertAbove(Kestle::GetMemoryInterface());
}

BlockAllocator::~BlockAllocator() {
    m_hook.Remove();
    // Blocks still held go back with their owner.
    while (m_ranges.GetSize()) {
        void* block = reinterpret_cast<void*>(m_ranges[m_ranges.GetSize() - 1].start);
        m_ranges.ForceSize(m_ranges.GetSize() - 1);
        System::Memory::FreeBlock(block);
    }
    m_rangeCount.store(0, std::memory_order_release);
}

void* BlockAllocator::Allocate(size_t size) { return m_parent->Allocate(size); }
void* BlockAllocator::AllocateAligned(size_t size, size_t alignment) {
    return m_parent->AllocateAligned(size, alignment);
}
void BlockAllocator::Free(void* pointer) { m_parent->Free(pointer); }
size_t BlockAllocator::GetMaxBlockSize() const { return m_parent->GetMaxBlockSize(); }
size_t BlockAllocator::GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const {
    return m_parent->GetBlockSize(pointer, header, trailer);
}

bool BlockAllocator::FindRange(uintptr_t address, uint32_t* index) const {
    for (uint32_t i = 0; i < m_ranges.GetSize(); ++i) {
        if (address >= m_ranges[i].start && address < m_ranges[i].end) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

void* BlockAllocator::AllocateBlock(size_t bytes, size_t alignment) {
    if (bytes == 0)
        return nullptr;
    if (alignment < 16)
        alignment = 16;
    void* block = System::Memory::AllocateBlockAligned(bytes, alignment, m_parent);
    if (!block)
        return nullptr;
    Kestle::ScopedLock hold(&m_lock);
    const uint32_t size = m_ranges.GetSize();
    if (m_ranges.PushBack(Range{uintptr_t(block), uintptr_t(block) + bytes}) == size) {
        System::Memory::FreeBlock(block);
        return nullptr;
    }
    m_rangeCount.store(m_ranges.GetSize(), std::memory_order_release);
    return block;
}

void BlockAllocator::BlockFree(void* block) {
    if (!block)
        return;
    Kestle::ScopedLock hold(&m_lock);
    if (PreloadBlock::Contains(block))
        return;
    uint32_t index = 0;
    if (FindRange(uintptr_t(block), &index))
        m_ranges.EraseAtUnordered(index);
    m_rangeCount.store(m_ranges.GetSize(), std::memory_order_release);
    m_inFree.store(1, std::memory_order_release);
    System::Memory::FreeBlock(block);
    m_inFree.store(0, std::memory_order_release);
}

bool BlockAllocator::OwnsAddress(const void* pointer) {
    if (m_rangeCount.load(std::memory_order_acquire) == 0)
        return false;
    Kestle::ScopedLock hold(&m_lock);
    return FindRange(uintptr_t(pointer), nullptr);
}

uint32_t BlockAllocator::GetBlockCount() {
    Kestle::ScopedLock hold(&m_lock);
    return m_ranges.GetSize();
}

void BlockAllocator::Hook::Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line,
                                const char* file) {
    // A piece of a block is dropped; the block itself goes back in BlockFree.
    if (pointer && !m_owner->m_inFree.load(std::memory_order_acquire) && m_owner->OwnsAddress(pointer))
        return;
    Kestle::MemoryInterface::Free(kind, pointer, allocator, line, file);
}
