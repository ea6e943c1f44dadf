#include "platform/vm/vm.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Pools poison the blocks they hold; pages that go back to the system must not
// keep those marks for whoever maps the addresses next.
#define VM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Platform::Vm {
namespace {

// One reservation: start, length and a bitmap of committed pages. Bitmaps of up
// to 64 pages live in the record, longer ones in memory mapped for them.
struct Reservation {
    uintptr_t start;
    size_t length;
    uint64_t* longBits;  // mapped bitmap of a long reservation
    uint64_t inlineBits;
    size_t committedPages;
};

size_t PageCount(const Reservation& r) { return r.length / kPageSize; }
size_t BitmapBytes(size_t pages) { return ((pages + 63) / 64) * 8; }
size_t RoundUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }

uint64_t* Bits(Reservation& r) { return PageCount(r) > 64 ? r.longBits : &r.inlineBits; }
const uint64_t* Bits(const Reservation& r) { return PageCount(r) > 64 ? r.longBits : &r.inlineBits; }
bool TestBit(const Reservation& r, size_t i) { return (Bits(r)[i / 64] >> (i % 64)) & 1; }
void SetBit(Reservation& r, size_t i) { Bits(r)[i / 64] |= uint64_t(1) << (i % 64); }
void ClearBit(Reservation& r, size_t i) { Bits(r)[i / 64] &= ~(uint64_t(1) << (i % 64)); }

// The table: records sorted by start, in memory mapped by this layer itself
// (never from the allocators that sit on top of it).
class Table {
public:
    std::mutex lock;

    Reservation* Find(uintptr_t address) {
        size_t i = UpperBound(address);
        if (i == 0)
            return nullptr;
        Reservation& r = m_records[i - 1];
        return address < r.start + r.length ? &r : nullptr;
    }
    Reservation* FindStart(uintptr_t start) {
        Reservation* r = Find(start);
        return r && r->start == start ? r : nullptr;
    }
    // First record starting above the address, or null.
    const Reservation* Next(uintptr_t address) const {
        size_t i = UpperBound(address);
        return i < m_count ? &m_records[i] : nullptr;
    }

    bool Insert(uintptr_t start, size_t length) {
        if (m_count == m_capacity && !Grow())
            return false;
        size_t pages = length / kPageSize;
        Reservation rec{start, length, nullptr, 0, 0};
        if (pages > 64) {
            void* p = mmap(nullptr, RoundUp(BitmapBytes(pages), kPageSize), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                return false;
            rec.longBits = static_cast<uint64_t*>(p);
        }
        size_t i = UpperBound(start);
        std::memmove(&m_records[i + 1], &m_records[i], (m_count - i) * sizeof(Reservation));
        m_records[i] = rec;
        ++m_count;
        reserved += length;
        return true;
    }

    void Remove(Reservation* r) {
        if (PageCount(*r) > 64)
            munmap(r->longBits, RoundUp(BitmapBytes(PageCount(*r)), kPageSize));
        reserved -= r->length;
        committed -= r->committedPages * kPageSize;
        size_t i = static_cast<size_t>(r - m_records);
        std::memmove(&m_records[i], &m_records[i + 1], (m_count - i - 1) * sizeof(Reservation));
        --m_count;
    }

    size_t reserved = 0;
    size_t committed = 0;

private:
    size_t UpperBound(uintptr_t address) const {
        size_t lo = 0, hi = m_count;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (m_records[mid].start <= address)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    bool Grow() {
        size_t capacity = m_capacity ? m_capacity * 2 : 1024;
        void* p = mmap(nullptr, capacity * sizeof(Reservation), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED)
            return false;
        if (m_records) {
            std::memcpy(p, m_records, m_count * sizeof(Reservation));
            munmap(m_records, m_capacity * sizeof(Reservation));
        }
        m_records = static_cast<Reservation*>(p);
        m_capacity = capacity;
        return true;
    }

    Reservation* m_records = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// The table outlives every user: a heap-free object that is never destroyed,
// created on first use behind a function-local static pointer.
Table& GetTable() {
    static Table* table = [] {
        void* p = mmap(nullptr, RoundUp(sizeof(Table), kPageSize), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return new (p) Table();
    }();
    return *table;
}

void* ReserveAnywhere(size_t length) {
    const size_t span = length + kAllocationGranularity - kPageSize;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = RoundUp(raw, kAllocationGranularity);
    if (start > raw)
        munmap(p, start - raw);
    const uintptr_t end = start + length;
    if (raw + span > end)
        munmap(reinterpret_cast<void*>(end), raw + span - end);
    return reinterpret_cast<void*>(start);
}

void* ReserveAt(uintptr_t start, size_t length) {
    void* want = reinterpret_cast<void*>(start);
    void* p = mmap(want, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (p != want) {  // kernels without the no-replace flag treat it as a hint
        munmap(p, length);
        return nullptr;
    }
    return p;
}

// Every page of [start, end) must belong to a reservation; the range may run
// over several adjacent ones (a heap that grew in place).
bool Covered(uintptr_t start, uintptr_t end) {
    Table& t = GetTable();
    while (start < end) {
        Reservation* r = t.Find(start);
        if (!r)
            return false;
        start = r->start + r->length;
    }
    return true;
}

// Marks [start, end) committed (or not) in the bitmaps of the reservations it covers.
void MarkRange(uintptr_t start, uintptr_t end, bool committed) {
    Table& t = GetTable();
    while (start < end) {
        Reservation* r = t.Find(start);
        const uintptr_t stop = end < r->start + r->length ? end : r->start + r->length;
        for (size_t i = (start - r->start) / kPageSize, n = (stop - r->start) / kPageSize; i < n; ++i) {
            if (TestBit(*r, i) == committed)
                continue;
            if (committed) {
                SetBit(*r, i);
                ++r->committedPages;
                t.committed += kPageSize;
            } else {
                ClearBit(*r, i);
                --r->committedPages;
                t.committed -= kPageSize;
            }
        }
        start = stop;
    }
}

bool CommitRange(uintptr_t start, uintptr_t end) {
    if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) != 0)
        return false;
    MarkRange(start, end, true);
    return true;
}

} // namespace

void* Allocate(void* address, size_t size, uint32_t flags) {
    if (size == 0 || size > kUserAddressEnd)
        return nullptr;
    Table& t = GetTable();
    std::lock_guard<std::mutex> hold(t.lock);
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!address)
        flags |= kReserve;
    if (flags & kReserve) {
        uintptr_t start = a & ~(kAllocationGranularity - 1);
        size_t length = RoundUp(a + size, kPageSize) - start;
        if (!address)
            length = RoundUp(size, kPageSize);
        void* p = address ? ReserveAt(start, length) : ReserveAnywhere(length);
        if (!p)
            return nullptr;
        start = reinterpret_cast<uintptr_t>(p);
        if (!t.Insert(start, length)) {
            munmap(p, length);
            return nullptr;
        }
        if (flags & kCommit) {
            if (!CommitRange(start, start + length)) {
                t.Remove(t.FindStart(start));
                munmap(p, length);
                return nullptr;
            }
        }
        return p;
    }
    if (!(flags & kCommit))
        return nullptr;
    const uintptr_t start = a & ~(kPageSize - 1);
    const size_t length = RoundUp(a + size, kPageSize) - start;
    if (!Covered(start, start + length))
        return nullptr;
    return CommitRange(start, start + length) ? reinterpret_cast<void*>(start) : nullptr;
}

bool Free(void* address, size_t size, uint32_t flags) {
    Table& t = GetTable();
    std::lock_guard<std::mutex> hold(t.lock);
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (flags == kDecommit) {
        const uintptr_t start = a & ~(kPageSize - 1);
        Reservation* r = t.Find(start);
        if (!r)
            return false;
        const uintptr_t end = size ? RoundUp(a + size, kPageSize) : r->start + r->length;
        if (!Covered(start, end))
            return false;
        void* p = reinterpret_cast<void*>(start);
        VM_UNPOISON(p, end - start);
        madvise(p, end - start, MADV_DONTNEED);
        if (mprotect(p, end - start, PROT_NONE) != 0)
            return false;
        MarkRange(start, end, false);
        return true;
    }
    Reservation* r = t.FindStart(a);
    if (!r)
        return false;
    const size_t length = r->length;
    t.Remove(r);
    VM_UNPOISON(address, length);
    return munmap(address, length) == 0;
}

bool Query(const void* address, RegionInfo* out) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a >= kUserAddressEnd)
        return false;
    Table& t = GetTable();
    std::lock_guard<std::mutex> hold(t.lock);
    const uintptr_t base = a & ~(kPageSize - 1);
    Reservation* r = t.Find(base);
    out->base = base;
    if (!r) {
        const Reservation* next = t.Next(base);
        out->allocationBase = 0;
        out->regionSize = (next ? next->start : kUserAddressEnd) - base;
        out->state = kStateFree;
        return true;
    }
    size_t i = (base - r->start) / kPageSize;
    const bool committed = TestBit(*r, i);
    size_t n = i + 1;
    while (n < PageCount(*r) && TestBit(*r, n) == committed)
        ++n;
    out->allocationBase = r->start;
    out->regionSize = (n - i) * kPageSize;
    out->state = committed ? kStateCommitted : kStateReserved;
    return true;
}

static bool IsBadRange(const void* address, size_t length) {
    RegionInfo info;
    if (!Query(address, &info) || info.state != kStateCommitted)
        return true;
    return reinterpret_cast<uintptr_t>(address) + length > info.base + info.regionSize;
}

// Committed pages here are always read-write, so both questions share one answer.
bool IsBadReadRange(const void* address, size_t length) { return IsBadRange(address, length); }
bool IsBadWriteRange(const void* address, size_t length) { return IsBadRange(address, length); }

void* MapLazyZeroed(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapLazy(void* address, size_t size) {
    if (address)
        munmap(address, size);
}

size_t ReservedBytes() {
    Table& t = GetTable();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.reserved;
}

size_t CommittedBytes() {
    Table& t = GetTable();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.committed;
}

} // namespace Platform::Vm
