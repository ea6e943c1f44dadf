#pragma once
// The owner of load blocks and the preload block. Memory inside them is never
// returned piece by piece: objects built there may be destroyed one by one
// (Object::Delete), and the allocator's memory-interface layer drops those
// frees; blocks go back whole through BlockFree. Blocks come from the parent
// allocator; the allocator remembers their ranges so that its layer can tell
// a piece of a block from any other pointer.

#include "kestle/containers/smallarray.h"
#include "kestle/memory/allocator.h"
#include "kestle/memory/memoryinterface.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class BlockAllocator : public Kestle::Allocator {
public:
    // System start-up and shutdown; Get is null outside them.
    static BlockAllocator* Create(Kestle::Allocator* parent);
    static void Destroy();
    static BlockAllocator* Get() { return s_instance; }

    explicit BlockAllocator(Kestle::Allocator* parent);
    ~BlockAllocator() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    // Blocks never move.
    void* Reallocate(void*, size_t) override { return nullptr; }
    void* ReallocateAligned(void*, size_t, size_t) override { return nullptr; }
    void Free(void* pointer) override;
    size_t GetMaxBlockSize() const override;
    size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const override;
    size_t GetAlignment() const override { return 16; }
    const char* GetName() const override { return "BlockAllocator"; }
    const char* GetVersion() const override { return "1.0"; }

    // A whole block of bytes at the alignment (raw, through the memory
    // interface), remembered as a block; null when the parent is exhausted.
    void* AllocateBlock(size_t bytes, size_t alignment);
    // Returns a whole block; an address inside the preload block is kept.
    void BlockFree(void* block);
    // True when the pointer lies inside a block this allocator handed out.
    bool OwnsAddress(const void* pointer);
    uint32_t GetBlockCount();

private:
    struct Range {
        uintptr_t start;
        uintptr_t end;
    };
    class Hook : public Kestle::MemoryInterface {
    public:
        explicit Hook(BlockAllocator* owner) : m_owner(owner) {}
        void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line,
                  const char* file) override;

    private:
        BlockAllocator* m_owner;
    };

    bool FindRange(uintptr_t address, uint32_t* index) const;

    static BlockAllocator* s_instance;

    Kestle::Allocator* m_parent;
    Kestle::CriticalSection m_lock;
    std::atomic<uint8_t> m_inFree{0};
    std::atomic<uint32_t> m_rangeCount{0};
    SmallArray<Range> m_ranges;
    Hook m_hook;
};
