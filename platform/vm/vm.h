#pragma once
// Virtual memory in the shape the framework's page source expects: reserve,
// commit, decommit, release and query by address. The application's address
// range is reserved once, on first use, as one inaccessible mapping (up to 16 TB,
// less where the system or a sanitizer allows less); reservations are runs of
// 64 KB granules inside it, kept in this layer's own table (start, length,
// committed pages), so that a release needs only the start and a query can say
// free, reserved or committed. Commit, decommit and release cost at most one
// system call each. Up to 64 released one-granule reservations whose pages were
// all committed stay committed for the next reservation of the same size (their
// pages are zeroed when handed out again); to callers they are free.

#include <cstddef>
#include <cstdint>

namespace Platform::Vm {

constexpr size_t kPageSize = 4096;
constexpr size_t kAllocationGranularity = 65536;
// The end of the user part of the address space.
constexpr uintptr_t kUserAddressEnd = uintptr_t(1) << 47;

enum AllocateFlags : uint32_t {
    kReserve = 1,
    kCommit = 2,
    kTopDown = 4,
};

// Free flags: kDecommit turns pages back into reserved address space; any other
// value releases the whole reservation that starts at the address.
constexpr uint32_t kDecommit = 1;
constexpr uint32_t kRelease = 2;

enum RegionState : uint32_t {
    kStateFree = 0,
    kStateReserved = 1,
    kStateCommitted = 3,
};

struct RegionInfo {
    uintptr_t base;            // the page holding the address
    uintptr_t allocationBase;  // start of its reservation, 0 when free
    size_t regionSize;         // bytes from base with the same state
    uint32_t state;            // RegionState
};

// Reserve and/or commit. A null address always reserves somewhere. A given address
// with kReserve reserves exactly there (rounded down to the granularity) or fails;
// without kReserve it commits pages inside one existing reservation.
// Returns the start of what was reserved or committed, or null.
void* Allocate(void* address, size_t size, uint32_t flags);
bool Free(void* address, size_t size, uint32_t flags);
bool Query(const void* address, RegionInfo* out);

// True unless [address, address + length) lies in committed memory of one region.
bool IsBadReadRange(const void* address, size_t length);
bool IsBadWriteRange(const void* address, size_t length);

// Read-write memory whose pages cost nothing until touched and read as zero,
// outside the reservation table (tables that must cover the whole address space).
void* MapLazyZeroed(size_t size);
void UnmapLazy(void* address, size_t size);

// Bytes of address space reserved through Allocate and not yet released
// (for tests and statistics).
size_t ReservedBytes();
size_t CommittedBytes();

} // namespace Platform::Vm
