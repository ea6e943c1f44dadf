#pragma once
// The pool that gives pages back, "Kestle Fixed32-Size Allocator (Free-Page
// version)": one page at a time, a 16-byte header at the end of each page, and a
// page goes back to the system as soon as all its blocks are free (unless only
// the minimum pages are held). The engine's sixteen small-block pools are these.

#include "kestle/memory/poolbase.h"

namespace Kestle {

class FreePagePool : public PoolBase {
public:
    // The header at the end of each page, packed into 16 bytes: the addresses of
    // the next and previous headers of its list (divided by 16), the free count and the offset of
    // the first free block within the page (kNoBlock for none).
    struct PageHeader {
        uint64_t nextAndCount;
        uint64_t prevAndHead;

        static constexpr uint32_t kNoBlock = 0xFFFF;
        PageHeader* Next() const { return FromNumber(nextAndCount & kNumberMask); }
        PageHeader* Prev() const { return FromNumber(prevAndHead & kNumberMask); }
        uint32_t FreeCount() const { return static_cast<uint32_t>(nextAndCount >> 48); }
        uint32_t FreeHead() const { return static_cast<uint32_t>(prevAndHead >> 48); }
        void SetNext(const PageHeader* h) { nextAndCount = (nextAndCount & ~kNumberMask) | Number(h); }
        void SetPrev(const PageHeader* h) { prevAndHead = (prevAndHead & ~kNumberMask) | Number(h); }
        void SetFreeCount(uint32_t n) { nextAndCount = (nextAndCount & kNumberMask) | (uint64_t(n) << 48); }
        void SetFreeHead(uint32_t offset) { prevAndHead = (prevAndHead & kNumberMask) | (uint64_t(offset) << 48); }

    private:
        static constexpr uint64_t kNumberMask = (uint64_t(1) << 48) - 1;
        static uint64_t Number(const PageHeader* h) { return reinterpret_cast<uintptr_t>(h) >> 4; }
        static PageHeader* FromNumber(uint64_t n) { return reinterpret_cast<PageHeader*>(uintptr_t(n) << 4); }
    };
    struct PageList {
        PageHeader* head = nullptr;
        PageHeader* tail = nullptr;
    };

    FreePagePool(size_t size, size_t alignment, PageSource* pageSource);
    ~FreePagePool() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    const char* GetName() const override { return "Kestle Fixed32-Size Allocator (Free-Page version)"; }
    // SetFreePageLimit: pages that are never returned.
    uint32_t Extension(uintptr_t value) override;
    void SetFreePageLimit(uint32_t pages) { Extension(pages); }

    uint32_t BlocksPerPage() const { return m_blocksPerPage; }
    uint32_t PagesHeld() const { return m_pagesHeld; }
    uint32_t MinimumPages() const { return m_minPages; }
    // List inspection for tests: page starts in list order.
    uint32_t PartialPages(void** out, uint32_t max) const { return Walk(m_partial, out, max); }
    uint32_t FullPages(void** out, uint32_t max) const { return Walk(m_full, out, max); }

private:
    PageHeader* HeaderOf(const void* block) const {
        return reinterpret_cast<PageHeader*>((reinterpret_cast<uintptr_t>(block) & m_pageMask) + m_headerOffset);
    }
    char* PageOf(const PageHeader* h) const { return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(h) & m_pageMask); }
    void PushFront(PageList& list, PageHeader* h);
    void PushBack(PageList& list, PageHeader* h);
    void Unlink(PageList& list, PageHeader* h);
    uint32_t Walk(const PageList& list, void** out, uint32_t max) const;

    uint32_t m_blocksPerPage;
    uintptr_t m_pageMask;
    size_t m_headerOffset;
    uint32_t m_minPages = 0;
    uint32_t m_pagesHeld = 0;
    PageList m_partial;
    PageList m_full;
    char* m_fresh = nullptr;
    // Keeps the lock's line and the lists apart from whatever follows in memory.
    char m_linePad[64] = {};
};

} // namespace Kestle
