#include "kestle/memory/allocatormap.h"

#include "kestle/memory/pagesource.h"
#include "kestle/thread/scopedlock.h"
#include "platform/vm/vm.h"

#include <cstring>

namespace Kestle {

namespace {
constexpr size_t kRegionTableBytes = size_t(AllocatorMap::kRegionCount) * sizeof(uint8_t*);
constexpr size_t kRegionListBytes = size_t(AllocatorMap::kRegionCount) * sizeof(uint32_t);
constexpr size_t kPagesPerTable = 4096;
} // namespace

AllocatorMap::AllocatorMap(PageSource* pageSource) : m_lock(&m_section), m_pageSource(pageSource) {
    // Both tables cover the whole user space; untouched entries read as zero and
    // cost nothing.
    m_regions = static_cast<uint8_t**>(Platform::Vm::MapLazyZeroed(kRegionTableBytes));
    m_tableRegions = static_cast<uint32_t*>(Platform::Vm::MapLazyZeroed(kRegionListBytes));
    if (!m_regions || !m_tableRegions) {
        Platform::Vm::UnmapLazy(m_regions, kRegionTableBytes);
        Platform::Vm::UnmapLazy(m_tableRegions, kRegionListBytes);
        m_regions = nullptr;
        m_tableRegions = nullptr;
    }
}

AllocatorMap::~AllocatorMap() {
    if (m_regions) {
        for (uint32_t i = 0; i < m_pageTableCount; ++i)
            m_pageSource->Free(m_regions[m_tableRegions[i]], kMapPageSize, PageSource::kRelease);
        Platform::Vm::UnmapLazy(m_regions, kRegionTableBytes);
        Platform::Vm::UnmapLazy(m_tableRegions, kRegionListBytes);
    }
    m_listeners.Clear();
}

void AllocatorMap::Notify(uint32_t kind, Allocator* allocator) {
    m_listeners.Notify(kind, reinterpret_cast<uintptr_t>(allocator));
}

bool AllocatorMap::Register(Allocator* allocator) {
    if (allocator->m_mapIndex != Allocator::kNoIndex)
        return true;
    {
        ScopedLock hold(m_lock);
        uint32_t i = 0;
        while (i < kMaxAllocators && m_registry[i])
            ++i;
        if (i == kMaxAllocators)
            return false;
        m_registry[i] = allocator;
        allocator->m_mapIndex = static_cast<uint8_t>(i);
    }
    Notify(kNotifyRegistry, allocator);
    return true;
}

bool AllocatorMap::RegisterDefault(Allocator* allocator) {
    if (!Register(allocator))
        return false;
    ScopedLock hold(m_lock);
    m_defaultIndex = allocator->m_mapIndex;
    return true;
}

void AllocatorMap::Unregister(Allocator* allocator) {
    const uint8_t index = allocator->m_mapIndex;
    if (index == Allocator::kNoIndex)
        return;
    {
        ScopedLock hold(m_lock);
        if (m_registry[index] == allocator)
            m_registry[index] = nullptr;
        if (m_defaultIndex == index)
            m_defaultIndex = kNoOwner;
    }
    Notify(kNotifyRegistry, allocator);
    allocator->m_mapIndex = Allocator::kNoIndex;
}

uint8_t AllocatorMap::PageByte(uintptr_t address) const {
    const uint8_t* table = m_regions ? TableFor(static_cast<uint32_t>(address >> kRegionShift)) : nullptr;
    return table ? table[(address >> 12) & 0xFFF] : kNoOwner;
}

uint8_t* AllocatorMap::EnsureTable(uint32_t region) {
    if (region >= kRegionCount)
        return nullptr;
    if (m_regions[region])
        return m_regions[region];
    void* p = m_pageSource->Allocate(nullptr, kMapPageSize, PageSource::kReserve | PageSource::kCommit);
    if (!p)
        return nullptr;
    std::memset(p, kNoOwner, kMapPageSize);
    // Keep the list sorted so that a run crossing into the next region is met
    // at its start first.
    uint32_t i = m_pageTableCount;
    while (i > 0 && m_tableRegions[i - 1] > region) {
        m_tableRegions[i] = m_tableRegions[i - 1];
        --i;
    }
    m_tableRegions[i] = region;
    ++m_pageTableCount;
    m_regions[region] = static_cast<uint8_t*>(p);
    return m_regions[region];
}

bool AllocatorMap::MarkRun(uintptr_t start, size_t pages, uint8_t index) {
    // Create every table first so that a failure leaves nothing half marked.
    PageCursor c = PageCursor::FromAddress(start);
    const PageCursor last = PageCursor::FromAddress(start + (pages - 1) * kMapPageSize);
    for (uint32_t r = c.region; r <= last.region; ++r)
        if (!EnsureTable(r))
            return false;
    for (size_t k = 0; k < pages; ++k, c.Next())
        m_regions[c.region][c.page] = (k + 1 == pages) ? uint8_t(index | kLastPage) : index;
    return true;
}

size_t AllocatorMap::UnmarkRun(uintptr_t start, size_t size) {
    PageCursor c = PageCursor::FromAddress(start);
    const size_t limit = size ? (size + kMapPageSize - 1) / kMapPageSize : SIZE_MAX;
    size_t pages = 0;
    while (pages < limit) {
        uint8_t* table = TableFor(c.region);
        if (!table)
            break;
        const uint8_t b = table[c.page];
        if (size == 0 && b == kNoOwner)
            break;
        table[c.page] = kNoOwner;
        ++pages;
        c.Next();
        if (size == 0 && (b & kLastPage))
            break;
    }
    return pages;
}

void* AllocatorMap::AllocatePages(void* address, size_t size, uint32_t flags, Allocator* allocator,
                                  PageSource* pageSource) {
    if (!address)
        flags |= PageSource::kReserve;
    void* result = nullptr;
    if (m_regions && size != 0) {
        // A source that locks itself is called outside the map's lock: reserve,
        // then mark. Nobody else can be handed the range in between.
        const bool outside = pageSource->IsConcurrent();
        if (outside)
            result = pageSource->Allocate(address, size, flags);
        bool marked = true;
        {
            ScopedLock hold(m_lock);
            if (!outside)
                result = pageSource->Allocate(address, size, flags);
            if (result && (flags & PageSource::kReserve)) {
                const size_t length = (size + kMapPageSize - 1) & ~(kMapPageSize - 1);
                marked = MarkRun(reinterpret_cast<uintptr_t>(result), length / kMapPageSize, allocator->m_mapIndex);
                if (marked)
                    allocator->m_systemBytes += length;
                else if (!outside)
                    pageSource->Free(result, length, PageSource::kRelease);
            }
        }
        if (!marked) {
            if (outside)
                pageSource->Free(result, (size + kMapPageSize - 1) & ~(kMapPageSize - 1), PageSource::kRelease);
            result = nullptr;
        }
    }
    if (!result)
        Notify(kNotifyRefused, allocator);
    return result;
}

bool AllocatorMap::FreePages(void* start, size_t size, uint32_t flags, Allocator* allocator,
                             PageSource* pageSource) {
    if (!m_regions)
        return false;
    const bool outside = pageSource->IsConcurrent();
    if (flags == PageSource::kDecommit) {
        if (outside)
            return pageSource->Free(start, size, flags);
        ScopedLock hold(m_lock);
        return pageSource->Free(start, size, flags);
    }
    size_t length;
    {
        ScopedLock hold(m_lock);
        // A start that begins no run of this allocator releases nothing: the source
        // would otherwise drop whatever reservation starts there.
        // An unregistered allocator's pages are marked as nobody's: it can release
        // only with the size in hand.
        const uint8_t first = PageByte(reinterpret_cast<uintptr_t>(start));
        if (allocator->m_mapIndex == Allocator::kNoIndex) {
            if (size == 0 || first != kNoOwner)
                return false;
        } else if (first == kNoOwner || (first & kIndexMask) != allocator->m_mapIndex) {
            return false;
        }
        // Unmark, then release: the range is not handed out again before the
        // source has it back.
        const size_t pages = UnmarkRun(reinterpret_cast<uintptr_t>(start), size);
        length = size ? (size + kMapPageSize - 1) & ~(kMapPageSize - 1) : pages * kMapPageSize;
        allocator->m_systemBytes -= length < allocator->m_systemBytes ? length : allocator->m_systemBytes;
        if (!outside)
            return pageSource->Free(start, length, PageSource::kRelease);
    }
    return pageSource->Free(start, length, PageSource::kRelease);
}

void AllocatorMap::ReleaseAll(Allocator* allocator, PageSource* pageSource) {
    if (!m_regions)
        return;
    ScopedLock hold(m_lock);
    const uint8_t index = allocator->m_mapIndex;
    if (index != Allocator::kNoIndex) {
        // Pages below this address belong to a run already handled (a run may
        // cross into the next region, and a release callback may leave it marked).
        uintptr_t handledEnd = 0;
        for (uint32_t t = 0; t < m_pageTableCount; ++t) {
            const uint32_t region = m_tableRegions[t];
            for (uint32_t page = 0; page < kPagesPerTable; ++page) {
                const uint8_t b = m_regions[region][page];
                if (b == kNoOwner || (b & kIndexMask) != index)
                    continue;
                const uintptr_t start = PageCursor{region, page}.ToAddress();
                if (start < handledEnd)
                    continue;
                // Find the end of the run: the page with the last-page bit.
                PageCursor c{region, page};
                size_t pages = 1;
                for (uint8_t x = b; !(x & kLastPage); ++pages) {
                    c.Next();
                    const uint8_t* table = TableFor(c.region);
                    if (!table || table[c.page] == kNoOwner)
                        break;
                    x = table[c.page];
                }
                const size_t length = pages * kMapPageSize;
                handledEnd = start + length;
                if (m_releaseCallback) {
                    m_releaseCallback(start, length, PageSource::kRelease, allocator, pageSource);
                } else {
                    UnmarkRun(start, length);
                    pageSource->Free(reinterpret_cast<void*>(start), length, PageSource::kRelease);
                }
            }
        }
    }
    allocator->m_systemBytes = 0;
}

bool AllocatorMap::QueryPages(const void* address, PageQueryRecord* out, PageSource* pageSource) {
    ScopedLock hold(m_lock);
    std::memset(out, 0, sizeof(*out));
    const bool ok = pageSource->Query(address, out);
    if (!ok || !address || !m_regions)
        return ok;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(kMapPageSize - 1);
    const uint8_t b = PageByte(a);
    if (b == kNoOwner)
        return ok;
    // Backwards while the previous page continues the same run (an earlier run
    // ends with the last-page bit, so its byte differs), forwards to the last page.
    PageCursor first = PageCursor::FromAddress(a);
    const uint8_t index = b & kIndexMask;
    for (;;) {
        if (first.region == 0 && first.page == 0)
            break;
        PageCursor prev = first;
        prev.Previous();
        if (PageByte(prev.ToAddress()) != index)
            break;
        first = prev;
    }
    PageCursor end = PageCursor::FromAddress(a);
    for (uint8_t x = b; !(x & kLastPage);) {
        end.Next();
        x = PageByte(end.ToAddress());
        if (x == kNoOwner)
            break;
    }
    end.Next();
    if (out->allocationBase == 0)
        out->allocationBase = first.ToAddress();
    if (out->regionSize == SIZE_MAX)
        out->regionSize = end.ToAddress() - first.ToAddress();
    return ok;
}

size_t AllocatorMap::TotalSystemBytes() {
    ScopedLock hold(m_lock);
    size_t total = size_t(m_pageTableCount) * kMapPageSize;
    for (Allocator* a : m_registry)
        if (a)
            total += a->m_systemBytes;
    return total;
}

} // namespace Kestle
