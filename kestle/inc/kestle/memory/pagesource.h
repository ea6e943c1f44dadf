#pragma once
// Where allocators get address space. The base class has no operating system
// behind it: it hands out nothing and answers no query; the system page source
// and the arena page source derive from it.

#include <cstddef>
#include <cstdint>

namespace Kestle {

// One answer of Query, in the shape the allocators read.
struct PageQueryRecord {
    uintptr_t baseAddress;
    uintptr_t allocationBase;  // 0 when the source cannot tell
    size_t regionSize;         // SIZE_MAX (-1) when the source cannot tell
    uint32_t state;            // kStateFree, kStateReserved or kStateCommitted
};

class PageSource {
public:
    // Allocate flags.
    static constexpr uint32_t kReserve = 1;
    static constexpr uint32_t kCommit = 2;
    static constexpr uint32_t kTopDown = 4;
    // Free flags: kDecommit keeps the address space; any other value releases it.
    static constexpr uint32_t kDecommit = 1;
    static constexpr uint32_t kRelease = 2;
    // Query states.
    static constexpr uint32_t kStateFree = 0;
    static constexpr uint32_t kStateReserved = 1;
    static constexpr uint32_t kStateCommitted = 3;

    static constexpr size_t kPageSize = 4096;
    static constexpr size_t kGranularity = 65536;

    PageSource() = default;
    PageSource(const PageSource&) = delete;
    PageSource& operator=(const PageSource&) = delete;
    virtual ~PageSource() = default;

    // A null address always adds kReserve. Returns the address or null.
    virtual void* Allocate(void* address, size_t size, uint32_t flags);
    virtual bool Free(void* address, size_t size, uint32_t flags);
    virtual bool Query(const void* address, PageQueryRecord* out);
    virtual bool IsValidFlags(uint32_t flags) const { return (flags & ~uint32_t(3)) == 0; }
    virtual size_t GetAllocationGranularity() const { return kGranularity; }
    virtual size_t GetPageSize() const { return kPageSize; }
    // True when calls may come from several threads at once without the address
    // map's lock, so the map makes them outside it.
    virtual bool IsConcurrent() const { return false; }
};

} // namespace Kestle
