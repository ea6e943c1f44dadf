#pragma once
// A page source over one block of memory handed to it instead of the operating
// system: addresses depend only on the requests, so tests of the heaps' system
// memory rules are deterministic. Page states live in a 2-bit-per-page bitmap in
// the first pages of the block (0 free, 1 reserved, 3 committed).

#include "kestle/memory/pagesource.h"

namespace Kestle {

class ArenaPageSource : public PageSource {
public:
    ArenaPageSource() = default;
    // The block is rounded inward to whole pages; page size is a power of two.
    // False when the block cannot hold the bitmap and one page.
    bool Initialise(void* memory, size_t size, size_t pageSize);

    void* Allocate(void* address, size_t size, uint32_t flags) override;
    bool Free(void* address, size_t size, uint32_t flags) override;
    bool Query(const void* address, PageQueryRecord* out) override;
    bool IsValidFlags(uint32_t flags) const override { return flags == kTopDown; }
    size_t GetAllocationGranularity() const override { return m_pageSize; }
    size_t GetPageSize() const override { return m_pageSize; }

    uintptr_t Base() const { return m_base; }
    size_t PageCount() const { return m_pageCount; }
    // First page after the bitmap.
    size_t FirstUsablePage() const { return m_firstUsable; }
    uint32_t StateOf(size_t page) const;

private:
    void SetState(size_t page, uint32_t state);
    bool RangeIs(size_t first, size_t count, uint32_t state) const;
    bool FindFree(size_t pages, bool topDown, size_t* first) const;

    uintptr_t m_base = 0;
    size_t m_pageCount = 0;
    size_t m_pageSize = 0;
    uint32_t m_pageShift = 0;
    uint8_t* m_bitmap = nullptr;
    size_t m_firstUsable = 0;
};

} // namespace Kestle
