#include "kestle/memory/heapbase.h"

#include "kestle/memory/asanpoison.h"
#include "kestle/memory/heapglue.h"
#include "kestle/memory/pagesource.h"

namespace Kestle {

void* const HeapBase::kMoreCoreFailure = reinterpret_cast<void*>(~uintptr_t(0));

namespace {

char* RoundUp(char* p, size_t unit) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + unit - 1) & ~uintptr_t(unit - 1));
}

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) & ~(unit - 1); }

} // namespace

HeapBase::HeapBase(PageSource* pageSource)
    : Allocator(pageSource),
      m_pageSize(pageSource->GetPageSize()),
      m_granularity(pageSource->GetAllocationGranularity()),
      m_topDown(pageSource->IsValidFlags(PageSource::kTopDown)),
      m_records(sizeof(Region), alignof(Region), pageSource) {}

HeapBase::~HeapBase() = default;

size_t HeapBase::RegionCount() const {
    size_t n = 0;
    for (const Region* r = m_region; r != nullptr; r = r->previous)
        ++n;
    return n;
}

void HeapBase::ForgetRegions() {
    while (Region* r = m_region) {
        m_region = r->previous;
        m_records.Free(r);
    }
}

void* HeapBase::MoreCore(ptrdiff_t n) {
    if (n == 0)
        return m_region != nullptr ? m_region->brk : kMoreCoreFailure;
    if (n < 0)
        return m_topDown ? Shrink(size_t(-n)) : kMoreCoreFailure;
    return m_topDown ? Grow(size_t(n)) : FreshRange(size_t(n));
}

// Commits [start, end) one run at a time: a commit never spans two reservations.
bool HeapBase::CommitRange(char* start, char* end) {
    while (start < end) {
        char* runEnd = HeapGlue::RunEnd(this, start);
        if (runEnd == nullptr)
            return false;
        char* stop = runEnd < end ? runEnd : end;
        if (AllocatePages(start, size_t(stop - start), PageSource::kCommit) != start)
            return false;
        start = stop;
    }
    return true;
}

void* HeapBase::Grow(size_t n) {
    Region* r = m_region;
    if (r != nullptr && r->brk + n <= r->committedEnd) {
        char* old = r->brk;
        r->brk += n;
        return old;
    }
    if (r != nullptr && r->brk + n <= r->reservedEnd) {
        char* end = RoundUp(r->brk + n, m_pageSize);
        if (!CommitRange(r->committedEnd, end))
            return kMoreCoreFailure;
        r->committedEnd = end;
        char* old = r->brk;
        r->brk += n;
        return old;
    }
    if (r != nullptr) {
        // Commit the rest of the region, then try to reserve right after it.
        if (r->committedEnd < r->reservedEnd && CommitRange(r->committedEnd, r->reservedEnd))
            r->committedEnd = r->reservedEnd;
        if (r->committedEnd == r->reservedEnd) {
            const size_t more = RoundUp(size_t(r->brk + n - r->reservedEnd), m_granularity);
            PageQueryRecord record;
            const bool roomAfter = QueryPages(r->reservedEnd, &record) && record.state == PageSource::kStateFree &&
                                   (reinterpret_cast<uintptr_t>(r->reservedEnd) & (m_granularity - 1)) == 0 &&
                                   reinterpret_cast<char*>(record.baseAddress) == r->reservedEnd &&
                                   record.regionSize >= more;
            if (roomAfter && AllocatePages(r->reservedEnd, more, PageSource::kReserve) == r->reservedEnd) {
                char* newEnd = r->reservedEnd + more;
                char* commitEnd = RoundUp(r->brk + n, m_pageSize);
                if (!CommitRange(r->reservedEnd, commitEnd)) {
                    // The reservation stays in the region, uncommitted.
                    r->reservedEnd = newEnd;
                    r->reservedSize += more;
                    return kMoreCoreFailure;
                }
                r->reservedEnd = newEnd;
                r->reservedSize += more;
                r->committedEnd = commitEnd;
                char* old = r->brk;
                r->brk += n;
                return old;
            }
        }
    }
    // A new region elsewhere.
    Region* fresh = static_cast<Region*>(m_records.Allocate(sizeof(Region)));
    if (fresh == nullptr)
        return kMoreCoreFailure;
    const size_t reserve = RoundUp(n, m_granularity);
    char* base = static_cast<char*>(AllocatePages(nullptr, reserve, PageSource::kReserve | PageSource::kTopDown));
    if (base == nullptr) {
        m_records.Free(fresh);
        return kMoreCoreFailure;
    }
    char* commitEnd = RoundUp(base + n, m_pageSize);
    if (AllocatePages(base, size_t(commitEnd - base), PageSource::kCommit) != base) {
        FreePages(base, 0, PageSource::kRelease);
        m_records.Free(fresh);
        return kMoreCoreFailure;
    }
    fresh->brk = base + n;
    fresh->committedEnd = commitEnd;
    fresh->reservedEnd = base + reserve;
    fresh->reservedSize = reserve;
    fresh->previous = m_region;
    m_region = fresh;
    return base;
}

void* HeapBase::FreshRange(size_t n) {
    Region* fresh = static_cast<Region*>(m_records.Allocate(sizeof(Region)));
    if (fresh == nullptr)
        return kMoreCoreFailure;
    size_t size = RoundUp(n, m_granularity);
    if (size < kMinFreshRange)
        size = kMinFreshRange;
    char* base = static_cast<char*>(AllocatePages(nullptr, size, PageSource::kReserve | PageSource::kCommit));
    if (base == nullptr) {
        m_records.Free(fresh);
        return kMoreCoreFailure;
    }
    // The whole range is the caller's: the break sits at its end.
    fresh->brk = base + size;
    fresh->committedEnd = fresh->reservedEnd = base + size;
    fresh->reservedSize = size;
    fresh->previous = m_region;
    m_region = fresh;
    return base;
}

void* HeapBase::Shrink(size_t n) {
    Region* r = m_region;
    if (r == nullptr)
        return kMoreCoreFailure;
    char* old = r->brk;
    // Regions wholly above the new break go back with their records.
    while (r != nullptr) {
        char* base = r->reservedEnd - r->reservedSize;
        const size_t used = size_t(r->brk - base);
        if (used > n)
            break;
        n -= used;
        KESTLE_UNPOISON(base, r->reservedSize);
        // A grown region is several runs; each goes back on its own.
        HeapGlue::ReleaseRuns(this, base, r->reservedSize);
        m_region = r->previous;
        m_records.Free(r);
        r = m_region;
    }
    if (r == nullptr || n == 0)
        return old;
    r->brk -= n;
    char* keep = RoundUp(r->brk, m_pageSize);
    if (keep < r->committedEnd) {
        KESTLE_UNPOISON(keep, size_t(r->committedEnd - keep));
        // Decommit one run at a time, like the commit.
        for (char* at = keep; at < r->committedEnd;) {
            char* runEnd = HeapGlue::RunEnd(this, at);
            if (runEnd == nullptr)
                break;
            char* stop = runEnd < r->committedEnd ? runEnd : r->committedEnd;
            FreePages(at, size_t(stop - at), PageSource::kDecommit);
            at = stop;
        }
        r->committedEnd = keep;
    }
    return old;
}

} // namespace Kestle
