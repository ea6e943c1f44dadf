#pragma once
// The address map: which registered allocator owns each 4 KB page of the user
// address space, the registry of allocators (at most 127), the system bytes held
// per allocator, and listeners for registry events (kind 0) and refused system
// requests (kind 1).
//
// Lock order: an allocator's own lock, then the map's lock, never the reverse.
// FindAllocator takes no lock: a page's byte is written before any block of the
// page is handed out, and a page table stays until the map is destroyed.

#include "kestle/containers/callbacktable.h"
#include "kestle/memory/allocator.h"
#include "kestle/thread/criticalsection.h"

#include <cstddef>
#include <cstdint>

namespace Kestle {

class PageSource;
struct PageQueryRecord;

// A position in the map: region (address >> 24, 23 bits over the 47-bit user
// space) and page ((address >> 12) & 0xFFF, the byte in that region's table).
struct PageCursor {
    uint32_t region = 0;
    uint32_t page = 0;

    static PageCursor FromAddress(uintptr_t address) {
        return PageCursor{static_cast<uint32_t>(address >> 24), static_cast<uint32_t>((address >> 12) & 0xFFF)};
    }
    void Next() {
        if (++page == 4096) {
            page = 0;
            ++region;
        }
    }
    void Previous() {
        if (page == 0) {
            page = 4095;
            --region;
        } else {
            --page;
        }
    }
    PageCursor PreviousRegion() {
        --region;
        return *this;
    }
    uintptr_t ToAddress() const { return ((uintptr_t(region) << 12) + page) << 12; }
};

class AllocatorMap {
public:
    static constexpr uint32_t kMaxAllocators = 127;
    static constexpr uint8_t kNoOwner = 0xFF;
    static constexpr uint8_t kLastPage = 0x80;
    static constexpr uint8_t kIndexMask = 0x7F;
    static constexpr uint32_t kRegionShift = 24;
    static constexpr uint32_t kRegionCount = uint32_t(1) << 23;
    static constexpr size_t kMapPageSize = 4096;
    // Listener kinds.
    static constexpr uint32_t kNotifyRegistry = 0;
    static constexpr uint32_t kNotifyRefused = 1;

    using Listeners = CallbackTable<2, 16>;
    // Replaces the default release of a run in ReleaseAll when set.
    using ReleaseCallback = void (*)(uintptr_t start, size_t length, uint32_t flags, Allocator* allocator,
                                     PageSource* pageSource);

    // The page source gives the map its own page tables.
    explicit AllocatorMap(PageSource* pageSource);
    ~AllocatorMap();
    AllocatorMap(const AllocatorMap&) = delete;
    AllocatorMap& operator=(const AllocatorMap&) = delete;

    // False when the region table could not be mapped; the map then owns nothing.
    bool IsValid() const { return m_regions != nullptr; }

    Allocator* FindAllocator(const void* address) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        const uintptr_t region = a >> kRegionShift;
        const uint8_t* table = region < kRegionCount ? m_regions[region] : nullptr;
        if (table) {
            const uint8_t b = table[(a >> 12) & 0xFFF];
            if (b != kNoOwner)
                return m_registry[b & kIndexMask];
        }
        return m_defaultIndex != kNoOwner ? m_registry[m_defaultIndex] : nullptr;
    }

    bool Register(Allocator* allocator);
    bool RegisterDefault(Allocator* allocator);
    void Unregister(Allocator* allocator);

    void* AllocatePages(void* address, size_t size, uint32_t flags, Allocator* allocator, PageSource* pageSource);
    bool FreePages(void* start, size_t size, uint32_t flags, Allocator* allocator, PageSource* pageSource);
    void ReleaseAll(Allocator* allocator, PageSource* pageSource);
    bool QueryPages(const void* address, PageQueryRecord* out, PageSource* pageSource);
    size_t TotalSystemBytes();

    Listeners& GetListeners() { return m_listeners; }
    void SetReleaseCallback(ReleaseCallback callback) { m_releaseCallback = callback; }
    Allocator* GetRegistered(uint32_t index) const { return index < kMaxAllocators ? m_registry[index] : nullptr; }
    uint32_t PageTableCount() const { return m_pageTableCount; }
    // The owner byte of the page holding the address (kNoOwner without a table).
    uint8_t PageByte(uintptr_t address) const;

private:
    uint8_t* TableFor(uint32_t region) const { return region < kRegionCount ? m_regions[region] : nullptr; }
    uint8_t* EnsureTable(uint32_t region);
    bool MarkRun(uintptr_t start, size_t pages, uint8_t index);
    size_t UnmarkRun(uintptr_t start, size_t size);
    void Notify(uint32_t kind, Allocator* allocator);

    Listeners m_listeners;
    CriticalSection* m_lock;
    CriticalSection m_section;
    ReleaseCallback m_releaseCallback = nullptr;
    uint8_t** m_regions = nullptr;
    // Regions that have page tables, sorted by region: ReleaseAll walks only these.
    uint32_t* m_tableRegions = nullptr;
    Allocator* m_registry[kMaxAllocators] = {};
    uint32_t m_pageTableCount = 0;
    uint8_t m_defaultIndex = kNoOwner;
    PageSource* m_pageSource;
};

} // namespace Kestle
