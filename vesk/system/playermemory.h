#pragma once
// The player's memory: small blocks come from size-class and named pools that carve
// 4 KB pages out of chunks from the host's page allocator; everything else goes to
// the host's allocation pair. A process-wide registry maps chunk addresses to their
// heap, so a block is freed from its address alone, without a header.

#include "vesk/system/criticallock.h"
#include "vesk/system/dynamicarray.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

// The first 24 bytes of every 4 KB page of a chunk. Links are page numbers within
// the heap plus one (0: none); the free list holds block offsets within the page.
struct PoolPage {
    uint32_t pool;           // pool table index plus one; 0 while no pool uses it
    uint32_t freeList;       // offset of the first freed block, 0 when none
    uint32_t freeCount;      // blocks not in use (freed plus never handed out)
    uint32_t chunkFreePages; // first page of a chunk only: its pages free in the heap
    uint32_t next;
    uint32_t previous;
};

class BlockPool {
public:
    // Null when size exceeds the element size or no page can be had.
    void* Allocate(size_t size, uint32_t tag1 = 0, uint32_t tag2 = 0) {
        // Fast path: a freed block of the head page that does not empty the page.
        PoolPage* page = m_headPage;
        if (size <= m_elementSize && page != nullptr && page->freeList != 0 && page->freeCount > 1) {
            void* block = reinterpret_cast<unsigned char*>(page) + page->freeList;
            ASAN_UNPOISON_MEMORY_REGION(block, m_elementSize);
            page->freeList = *static_cast<uint32_t*>(block);
            --page->freeCount;
            return block;
        }
        return AllocateSlow(size, tag1, tag2);
    }
    void Free(void* block) {
        PoolPage* page = reinterpret_cast<PoolPage*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(4095));
        // Fast path: the page neither leaves the full list nor becomes empty.
        if (page->freeCount != 0 && page->freeCount + 1 != m_blocksPerPage) {
            *static_cast<uint32_t*>(block) = page->freeList;
            page->freeList = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(page));
            ++page->freeCount;
            ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + sizeof(uint32_t), m_elementSize - sizeof(uint32_t));
            return;
        }
        FreeSlow(block);
    }

    uint32_t ElementSize() const { return m_elementSize; }
    uint32_t HeaderSize() const { return m_headerSize; }
    uint32_t BlocksPerPage() const { return m_blocksPerPage; }
    const char* Name() const { return m_name; }

private:
    friend class SmallObjectHeap;
    struct List {
        uint32_t head = 0;
        uint32_t tail = 0;
    };

    void SyncHead();
    void* AllocateSlow(size_t size, uint32_t tag1, uint32_t tag2);
    void FreeSlow(void* block);

    SmallObjectHeap* m_heap = nullptr;
    uint32_t m_index = 0; // in the heap's pool table
    uint32_t m_elementSize = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_blocksPerPage = 0;
    uintptr_t m_bump = 0;
    PoolPage* m_headPage = nullptr; // the partial list's head, kept at hand
    List m_partial;
    List m_full;
    const char* m_name = nullptr;
};

class SmallObjectHeap {
public:
    static constexpr uint32_t kPageBytes = 4096;
    static constexpr uint32_t kSizeClassCount = 6;
    static constexpr size_t kLargestSmallObject = 80;

    explicit SmallObjectHeap(void* owner);
    ~SmallObjectHeap();
    SmallObjectHeap(const SmallObjectHeap&) = delete;
    SmallObjectHeap& operator=(const SmallObjectHeap&) = delete;

    // Returns every chunk to the page allocator, whatever is still in use; answers
    // how many blocks were still out (reported as a leak on the debug channel).
    uint32_t Destroy();

    // The pool named by this text address, made on first use; null without a page
    // allocator or when the descriptor cannot be made.
    BlockPool* FindOrCreatePool(const char* name, uint32_t elementSize, uint32_t alignment);

    void* Owner() const { return m_owner; }
    BlockPool* PoolAt(uint32_t index) const { return index < m_pools.Count() ? m_pools[index] : nullptr; }
    uint32_t PoolCount() const { return m_pools.Count(); }
    uint32_t ChunkCount() const;
    uint32_t FreePageCount() const;

private:
    friend class BlockPool;
    friend class PlayerMemory;
    struct List {
        uint32_t head = 0;
        uint32_t tail = 0;
    };

    BlockPool* MakePool(const char* name, uint32_t elementSize, uint32_t alignment);
    PoolPage* PageAt(uint32_t number) const;
    uint32_t NumberOf(const PoolPage* page) const;
    uint32_t NumberOf(const PoolPage* page, uint32_t chunkSlot) const;
    void PushBack(List& list, PoolPage* page);
    void PushFront(List& list, PoolPage* page);
    void Unlink(List& list, PoolPage* page);
    PoolPage* TakePage(BlockPool* pool);
    void ReturnPage(PoolPage* page);
    bool Grow();
    void ReleaseChunk(uint32_t slot);

    void* m_owner;
    uint32_t m_pageSize = 0;
    uint32_t m_pagesPerChunk = 0;
    uint32_t m_chunkShift = 0; // log2 of the pages per chunk
    List m_freePages;
    DynamicArray<BlockPool*> m_pools;
    BlockPool* m_classes[kSizeClassCount] = {}; // entries 0-5 of the pool table, at hand
    DynamicArray<uintptr_t> m_chunks; // 0 for a released slot
    bool m_registered = false;
};

// The process-wide map from chunk addresses to the heap that holds them: a radix
// tree over the 47-bit user address space. Built with the library's global object
// and kept while a heap still holds chunks.
class PageRegistry {
public:
    struct Entry {
        SmallObjectHeap* heap;
        uint32_t slot;
    };

    // Makes the registry or takes one more reference on it; false without memory.
    static bool Acquire();
    static void ReleaseReference();
    static PageRegistry* Current();

    // Records a chunk; false when a tree node cannot be made.
    bool MapChunk(uintptr_t chunk, SmallObjectHeap* heap, uint32_t slot);
    void ReleaseChunk(uintptr_t chunk);
    // The heap of the chunk that holds address; heap null when none does.
    Entry Lookup(uintptr_t address) const;
    SmallObjectHeap* LookupHeap(uintptr_t address) const;
    uint32_t ChunkCount() const;

private:
    PageRegistry();
    ~PageRegistry();
    Entry* Slot(uintptr_t chunkIndex, bool create);

    CriticalLock m_lock;
    uint32_t m_shift;     // log2 of the page size
    int32_t m_references = 0;
    uint32_t m_chunks = 0;
    void** m_root = nullptr;
};

class PlayerMemory {
public:
    // heap null: library-wide storage from the host. pool null: chosen by size.
    static void* Allocate(SmallObjectHeap* heap, BlockPool* pool, size_t size, uint32_t tag1 = 0,
                          uint32_t tag2 = 0);
    static void Free(void* block);
};

} // namespace Vesk
