#pragma once
// The base of the heaps that grow a break: a list of system regions, each a
// reservation that the heap commits from the bottom up, with an emulation of a
// break that moves up and down through them. Regions and their records come
// through the address map from the heap's page source.

#include "kestle/memory/allocator.h"
#include "kestle/memory/fixedpool.h"

#include <cstddef>
#include <cstdint>

namespace Kestle {

class HeapBase : public Allocator {
public:
    explicit HeapBase(PageSource* pageSource);
    ~HeapBase() override;

    struct Region {
        char* brk;          // current break inside the region
        char* committedEnd; // pages below this are committed
        char* reservedEnd;
        size_t reservedSize;
        Region* previous;
    };

    // What MoreCore returns when it cannot move the break.
    static void* const kMoreCoreFailure;
    // Smallest range of the fresh-range routine.
    static constexpr size_t kMinFreshRange = 0x10000;

    size_t RegionCount() const;

protected:
    // Moves the break by n bytes and returns the start of the n new bytes (n > 0),
    // or the current break (n == 0). A grown region keeps its place when the
    // address space right after it is free; else a new region starts elsewhere, so
    // the new bytes need not follow the old break. Negative n gives back regions
    // that lie wholly above the new break and decommits whole pages above it.
    // When the page source cannot take the top-down flag, every growth is a fresh
    // range of at least 64 KB, recorded as a region, and the break cannot shrink.
    // Callers hold the heap's lock.
    void* MoreCore(ptrdiff_t n);
    // Forgets every region once their pages went back (ReleaseAll).
    void ForgetRegions();

    size_t m_pageSize;
    size_t m_granularity;
    bool m_topDown;

private:
    void* Grow(size_t n);
    void* FreshRange(size_t n);
    void* Shrink(size_t n);
    bool CommitRange(char* start, char* end);

    Region* m_region = nullptr; // the newest; the break lives here
    FixedPool m_records;
};

} // namespace Kestle
