#include "kestle/memory/arenapagesource.h"

#include "kestle/memory/asanpoison.h"

#include <cstring>

namespace Kestle {

bool ArenaPageSource::Initialise(void* memory, size_t size, size_t pageSize) {
    if (pageSize == 0 || (pageSize & (pageSize - 1)))
        return false;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t base = (raw + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (raw + size) & ~(pageSize - 1);
    if (end <= base)
        return false;
    const size_t pages = (end - base) / pageSize;
    const size_t bitmapBytes = (pages + 3) / 4;
    size_t bitmapPages = (bitmapBytes + pageSize - 1) / pageSize;
    if (bitmapPages == 0)
        bitmapPages = 1;
    if (bitmapPages >= pages)
        return false;
    m_base = base;
    m_pageCount = pages;
    m_pageSize = pageSize;
    m_pageShift = static_cast<uint32_t>(__builtin_ctzll(pageSize));
    m_bitmap = reinterpret_cast<uint8_t*>(base);
    m_firstUsable = bitmapPages;
    std::memset(m_bitmap, 0, bitmapBytes);
    for (size_t i = 0; i < bitmapPages; ++i)
        SetState(i, kStateCommitted);
    return true;
}

uint32_t ArenaPageSource::StateOf(size_t page) const { return (m_bitmap[page / 4] >> ((page % 4) * 2)) & 3; }

void ArenaPageSource::SetState(size_t page, uint32_t state) {
    const uint32_t shift = (page % 4) * 2;
    m_bitmap[page / 4] = static_cast<uint8_t>((m_bitmap[page / 4] & ~(3u << shift)) | (state << shift));
}

bool ArenaPageSource::RangeIs(size_t first, size_t count, uint32_t state) const {
    if (first < m_firstUsable || first + count > m_pageCount)
        return false;
    for (size_t i = first; i < first + count; ++i)
        if (StateOf(i) != state)
            return false;
    return true;
}

// The free ranges are found from the bitmap: top-down takes the top of the
// highest range that is long enough, otherwise the shortest such range (the
// lowest of equals) gives its first pages.
bool ArenaPageSource::FindFree(size_t pages, bool topDown, size_t* first) const {
    bool found = false;
    size_t bestStart = 0, bestLength = 0;
    size_t i = m_firstUsable;
    while (i < m_pageCount) {
        if (StateOf(i) != kStateFree) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < m_pageCount && StateOf(j) == kStateFree)
            ++j;
        const size_t length = j - i;
        if (length >= pages) {
            if (topDown) {
                bestStart = j - pages;
                found = true;
            } else if (!found || length < bestLength) {
                bestStart = i;
                bestLength = length;
                found = true;
            }
        }
        i = j;
    }
    *first = bestStart;
    return found;
}

void* ArenaPageSource::Allocate(void* address, size_t size, uint32_t flags) {
    if (!m_bitmap || size == 0)
        return nullptr;
    if (!address)
        flags |= kReserve;
    const size_t pages = (size + m_pageSize - 1) >> m_pageShift;
    size_t first = 0;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (address) {
        if (a < m_base || a >= m_base + m_pageCount * m_pageSize)
            return nullptr;
        first = (a - m_base) >> m_pageShift;
    }
    if (flags & kReserve) {
        if (address) {
            if (!RangeIs(first, pages, kStateFree))
                return nullptr;
        } else if (!FindFree(pages, (flags & kTopDown) != 0, &first)) {
            return nullptr;
        }
        for (size_t i = first; i < first + pages; ++i)
            SetState(i, (flags & kCommit) ? kStateCommitted : kStateReserved);
        return reinterpret_cast<void*>(m_base + (first << m_pageShift));
    }
    if (!(flags & kCommit) || first < m_firstUsable || first + pages > m_pageCount)
        return nullptr;
    for (size_t i = first; i < first + pages; ++i)
        if (StateOf(i) == kStateFree)
            return nullptr;
    for (size_t i = first; i < first + pages; ++i)
        SetState(i, kStateCommitted);
    return reinterpret_cast<void*>(m_base + (first << m_pageShift));
}

bool ArenaPageSource::Free(void* address, size_t size, uint32_t flags) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!m_bitmap || size == 0 || a < m_base + m_firstUsable * m_pageSize)
        return false;
    const size_t first = (a - m_base) >> m_pageShift;
    const size_t pages = (size + m_pageSize - 1) >> m_pageShift;
    if (first + pages > m_pageCount)
        return false;
    KESTLE_UNPOISON(address, pages << m_pageShift);
    for (size_t i = first; i < first + pages; ++i) {
        if (flags & kDecommit) {
            if (StateOf(i) != kStateFree)
                SetState(i, kStateReserved);
        } else {
            SetState(i, kStateFree);
        }
    }
    return true;
}

bool ArenaPageSource::Query(const void* address, PageQueryRecord* out) {
    if (!address) {
        *out = PageQueryRecord{0, 0, SIZE_MAX, kStateFree};
        return true;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!m_bitmap || a < m_base || a >= m_base + m_pageCount * m_pageSize)
        return false;
    const size_t page = (a - m_base) >> m_pageShift;
    out->baseAddress = m_base + (page << m_pageShift);
    out->state = StateOf(page);
    out->allocationBase = 0;
    out->regionSize = SIZE_MAX;
    if (out->state == kStateFree) {
        size_t first = page, end = page;
        while (first > m_firstUsable && StateOf(first - 1) == kStateFree)
            --first;
        while (end < m_pageCount && StateOf(end) == kStateFree)
            ++end;
        out->regionSize = (end - first) << m_pageShift;
    }
    return true;
}

} // namespace Kestle
