#include "platform/vm/vm.h"

#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Pools poison the blocks they hold; pages that go back to the system must not
// keep those marks for whoever maps the addresses next.
#define VM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define VM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#else
#define VM_UNPOISON(p, n) ((void)(p), (void)(n))
#define VM_POISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__SANITIZE_THREAD__)
#define VM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VM_TSAN 1
#endif
#endif

// The application's address range is one inaccessible mapping made once; every
// reservation is a run of 64 KB granules inside it. Commit and decommit change
// page protections, release discards the pages: one system call each, made
// outside the table's lock. The table keeps one record per granule (boundary
// tags of free runs, reservation heads and committed pages), and free runs sit
// in segregated lists by length, so finding a run costs a few bit scans.
namespace Platform::Vm {
namespace {

constexpr size_t kPagesPerGranule = kAllocationGranularity / kPageSize;
constexpr uint32_t kGranuleShift = 16;
static_assert((size_t(1) << kGranuleShift) == kAllocationGranularity);

// The largest range tried first, and the smallest accepted; each failed attempt
// halves it. ThreadSanitizer accepts mappings only in its own smaller window.
#ifdef VM_TSAN
constexpr size_t kLargestRange = size_t(1) << 38;
#else
constexpr size_t kLargestRange = size_t(1) << 44;
#endif
constexpr size_t kSmallestRange = size_t(1) << 32;

// Released single-granule reservations whose pages were all committed may stay
// committed for the next reservation of the same page count, instead of a
// discard now and a commit later. At most this many granules (4 MB) stay so.
constexpr uint32_t kCachedGranuleLimit = 64;

// Granule states.
enum : uint8_t {
    kFreeHead = 1,      // first granule of a free run (value: run length)
    kFreeTail = 2,      // last granule of a free run (value: run length)
    kReservedHead = 4,  // first granule of a reservation (value: length in bytes)
    kReservedBody = 8,  // later granule of a reservation (link: distance to the head)
    kCached = 16,       // released, still committed, waiting in the cache
    kInTransit = 32,    // being released or taken: neither free nor reserved
};

struct Granule {
    uint64_t value;
    uint32_t link;      // free head: next run (index + 1); body: distance to head; cached: next
    uint32_t prev;      // free head: previous run (index + 1)
    uint16_t committed; // one bit per page
    uint8_t state;
    uint8_t pad;
};

// Segregated lists: exact lengths below 64 granules, then 8 lists per power of two.
constexpr uint32_t kExactClasses = 64;
constexpr uint32_t kClassCount = kExactClasses + 27 * 8;
constexpr uint32_t kClassWords = (kClassCount + 63) / 64;

uint32_t Log2(uint64_t v) { return 63 - static_cast<uint32_t>(__builtin_clzll(v)); }

// The list a run of this length belongs to.
uint32_t ClassOf(uint64_t length) {
    if (length < kExactClasses)
        return static_cast<uint32_t>(length);
    const uint32_t fl = Log2(length);
    return kExactClasses + (fl - 6) * 8 + static_cast<uint32_t>((length >> (fl - 3)) & 7);
}

// The first list whose every run holds at least this many granules.
uint32_t SearchClassOf(uint64_t length) {
    if (length < kExactClasses)
        return static_cast<uint32_t>(length);
    const uint64_t rounded = length + (uint64_t(1) << (Log2(length) - 3)) - 1;
    return ClassOf(rounded);
}

size_t RoundUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }
uint16_t PageMask(size_t first, size_t end) {
    return static_cast<uint16_t>(((uint32_t(1) << end) - 1) & ~((uint32_t(1) << first) - 1));
}

class Space {
public:
    bool Init() {
        for (size_t size = kLargestRange; size >= kSmallestRange; size /= 2) {
            // Room to align the start to a granule.
            void* p = mmap(nullptr, size + kAllocationGranularity, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED)
                continue;
            const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
            const uintptr_t start = RoundUp(raw, kAllocationGranularity);
            if (start + size > kUserAddressEnd) {
                munmap(p, size + kAllocationGranularity);
                continue;
            }
            const size_t count = size >> kGranuleShift;
            void* g = mmap(nullptr, count * sizeof(Granule), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (g == MAP_FAILED) {
                munmap(p, size + kAllocationGranularity);
                continue;
            }
            m_base = start;
            m_end = start + size;
            m_count = static_cast<uint32_t>(count);
            m_granules = static_cast<Granule*>(g);
            MakeFreeRun(0, m_count);
            return true;
        }
        return false;
    }

    std::mutex lock;
    size_t reserved = 0;
    size_t committed = 0;

    bool Contains(uintptr_t a) const { return a >= m_base && a < m_end; }
    uintptr_t Base() const { return m_base; }
    uintptr_t End() const { return m_end; }
    uint32_t IndexOf(uintptr_t a) const { return static_cast<uint32_t>((a - m_base) >> kGranuleShift); }
    uintptr_t AddressOf(uint32_t g) const { return m_base + (uintptr_t(g) << kGranuleShift); }
    Granule& At(uint32_t g) { return m_granules[g]; }

    // The head of the reservation holding granule g, or -1.
    int64_t HeadOf(uint32_t g) const {
        const Granule& r = m_granules[g];
        if (r.state & kReservedHead)
            return g;
        if (r.state & kReservedBody)
            return int64_t(g) - r.link;
        return -1;
    }

    // Takes a free run of at least `count` granules; returns its first, or -1.
    int64_t TakeRun(uint32_t count) {
        uint32_t c = SearchClassOf(count);
        for (uint32_t w = c / 64; w < kClassWords; ++w) {
            uint64_t bits = m_nonEmpty[w];
            if (w == c / 64)
                bits &= ~uint64_t(0) << (c % 64);
            if (!bits)
                continue;
            const uint32_t cls = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
            const uint32_t g = m_heads[cls] - 1;
            const uint64_t length = m_granules[g].value;
            Unlink(g);
            ClearRunTags(g, length);
            if (length > count)
                MakeFreeRun(g + count, length - count);
            return g;
        }
        return -1;
    }

    // Takes exactly [g, g + count) when it lies inside one free run.
    bool TakeAt(uint32_t g, uint32_t count) {
        if (uint64_t(g) + count > m_count)
            return false;
        int64_t head = FreeRunHolding(g);
        if (head < 0)
            return false;
        const uint32_t h = static_cast<uint32_t>(head);
        const uint64_t length = m_granules[h].value;
        if (uint64_t(g) + count > uint64_t(h) + length)
            return false;
        Unlink(h);
        ClearRunTags(h, length);
        if (g > h)
            MakeFreeRun(h, g - h);
        if (uint64_t(h) + length > uint64_t(g) + count)
            MakeFreeRun(g + count, h + length - g - count);
        return true;
    }

    // Gives [g, g + count) back, joining the free runs on either side.
    void PutRun(uint32_t g, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            m_granules[g + i] = Granule{};
        if (g > 0 && (m_granules[g - 1].state & kFreeTail)) {
            const uint64_t left = m_granules[g - 1].value;
            const uint32_t h = static_cast<uint32_t>(g - left);
            Unlink(h);
            ClearRunTags(h, left);
            g = h;
            count += left;
        }
        const uint64_t after = uint64_t(g) + count;
        if (after < m_count && (m_granules[after].state & kFreeHead)) {
            const uint32_t h = static_cast<uint32_t>(after);
            const uint64_t right = m_granules[h].value;
            Unlink(h);
            ClearRunTags(h, right);
            count += right;
        }
        MakeFreeRun(g, count);
    }

    // Length in granules of the free run starting at g, or 0.
    uint64_t FreeRunAt(uint32_t g) const {
        return (m_granules[g].state & kFreeHead) ? m_granules[g].value : 0;
    }

    // Cached granules, one stack per page count.
    int64_t PopCached(size_t pages) {
        const uint32_t top = m_cached[pages];
        if (!top)
            return -1;
        m_cached[pages] = m_granules[top - 1].link;
        --m_cachedCount;
        return top - 1;
    }
    bool PushCached(uint32_t g, size_t pages) {
        if (m_cachedCount >= kCachedGranuleLimit)
            return false;
        Granule& r = m_granules[g];
        r = Granule{};
        r.state = kCached;
        r.link = m_cached[pages];
        m_cached[pages] = g + 1;
        ++m_cachedCount;
        return true;
    }

    // Takes every cached granule out of the cache; returns how many went to out.
    uint32_t DrainCached(uint32_t* out) {
        uint32_t n = 0;
        for (size_t pages = 1; pages <= kPagesPerGranule; ++pages)
            for (int64_t g = PopCached(pages); g >= 0; g = PopCached(pages)) {
                m_granules[g].state = kInTransit;
                out[n++] = static_cast<uint32_t>(g);
            }
        return n;
    }

private:
    // The head of the free run holding g, found by a short walk to the left; -1
    // when g is not free or the head lies too far (a refusal is always allowed).
    int64_t FreeRunHolding(uint32_t g) const {
        constexpr uint32_t kWalkLimit = 1024;
        for (uint32_t i = 0; i <= kWalkLimit && i <= g; ++i) {
            const Granule& r = m_granules[g - i];
            if (r.state & kFreeHead)
                return r.value > i ? int64_t(g - i) : -1;
            if (r.state && !(r.state & kFreeTail))
                return -1;
            if ((r.state & kFreeTail) && i > 0)
                return -1;
        }
        return -1;
    }

    void MakeFreeRun(uint32_t g, uint64_t length) {
        Granule& head = m_granules[g];
        head.state = kFreeHead;
        head.value = length;
        Granule& tail = m_granules[g + length - 1];
        tail.state |= kFreeTail;
        tail.value = length;
        const uint32_t c = ClassOf(length);
        head.prev = 0;
        head.link = m_heads[c];
        if (m_heads[c])
            m_granules[m_heads[c] - 1].prev = g + 1;
        m_heads[c] = g + 1;
        m_nonEmpty[c / 64] |= uint64_t(1) << (c % 64);
    }

    void ClearRunTags(uint32_t g, uint64_t length) {
        m_granules[g] = Granule{};
        m_granules[g + length - 1] = Granule{};
    }

    void Unlink(uint32_t g) {
        Granule& r = m_granules[g];
        const uint32_t c = ClassOf(r.value);
        if (r.prev)
            m_granules[r.prev - 1].link = r.link;
        else
            m_heads[c] = r.link;
        if (r.link)
            m_granules[r.link - 1].prev = r.prev;
        if (!m_heads[c])
            m_nonEmpty[c / 64] &= ~(uint64_t(1) << (c % 64));
    }

    uintptr_t m_base = 0;
    uintptr_t m_end = 0;
    uint32_t m_count = 0;
    Granule* m_granules = nullptr;
    uint32_t m_heads[kClassCount] = {};
    uint64_t m_nonEmpty[kClassWords] = {};
    uint32_t m_cached[kPagesPerGranule + 1] = {};
    uint32_t m_cachedCount = 0;
};

// Never destroyed: memory of this layer's own, made on first use.
Space* GetSpace() {
    static Space* space = [] {
        void* p = mmap(nullptr, RoundUp(sizeof(Space), kPageSize), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return static_cast<Space*>(nullptr);
        Space* s = new (p) Space();
        return s->Init() ? s : nullptr;
    }();
    return space;
}

bool Protect(uintptr_t start, uintptr_t end) {
    return mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) == 0;
}

// Drops the pages' contents and makes them inaccessible, in one call.
bool Discard(uintptr_t start, uintptr_t end) {
    void* p = reinterpret_cast<void*>(start);
    VM_UNPOISON(p, end - start);
    return mmap(p, end - start, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == p;
}

// Every page of [start, end) must belong to a reservation; the range may run
// over several adjacent ones (a heap that grew in place).
bool Covered(Space& s, uintptr_t start, uintptr_t end) {
    if (!s.Contains(start) || end > s.End())
        return false;
    while (start < end) {
        const int64_t head = s.HeadOf(s.IndexOf(start));
        if (head < 0)
            return false;
        const uintptr_t rs = s.AddressOf(static_cast<uint32_t>(head));
        const uintptr_t re = rs + s.At(static_cast<uint32_t>(head)).value;
        if (start >= re)
            return false;
        start = re;
    }
    return true;
}

// Marks [start, end) committed (or not); the range is covered.
void MarkRange(Space& s, uintptr_t start, uintptr_t end, bool commit) {
    while (start < end) {
        const uint32_t g = s.IndexOf(start);
        const uintptr_t gs = s.AddressOf(g);
        const uintptr_t stop = end < gs + kAllocationGranularity ? end : gs + kAllocationGranularity;
        const uint16_t mask = PageMask((start - gs) / kPageSize, (stop - gs) / kPageSize);
        Granule& r = s.At(g);
        const uint16_t changed = commit ? uint16_t(mask & ~r.committed) : uint16_t(mask & r.committed);
        const size_t bytes = size_t(__builtin_popcount(changed)) * kPageSize;
        if (commit) {
            r.committed |= mask;
            s.committed += bytes;
        } else {
            r.committed &= static_cast<uint16_t>(~mask);
            s.committed -= bytes;
        }
        start = stop;
    }
}

// Records a reservation of `length` bytes over granules [g, g + n).
void MarkReserved(Space& s, uint32_t g, size_t length) {
    const size_t n = RoundUp(length, kAllocationGranularity) >> kGranuleShift;
    Granule& head = s.At(g);
    head = Granule{};
    head.state = kReservedHead;
    head.value = length;
    for (size_t i = 1; i < n; ++i) {
        Granule& r = s.At(static_cast<uint32_t>(g + i));
        r = Granule{};
        r.state = kReservedBody;
        r.link = static_cast<uint32_t>(i);
    }
    s.reserved += length;
}

// Gives the cached granules back as free address space, discarding their pages:
// a reservation that finds no free run tries once more after this.
bool DrainCache(Space& s) {
    uint32_t drained[kCachedGranuleLimit];
    uint32_t n;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        n = s.DrainCached(drained);
    }
    for (uint32_t i = 0; i < n; ++i)
        Discard(s.AddressOf(drained[i]), s.AddressOf(drained[i]) + kAllocationGranularity);
    std::lock_guard<std::mutex> hold(s.lock);
    for (uint32_t i = 0; i < n; ++i)
        s.PutRun(drained[i], 1);
    return n != 0;
}

void* Reserve(Space& s, uintptr_t at, size_t length, bool commit) {
    const size_t granules = RoundUp(length, kAllocationGranularity) >> kGranuleShift;
    const size_t pages = length / kPageSize;
    int64_t g = -1;
    bool fromCache = false;
    for (int attempt = 0;; ++attempt) {
        std::unique_lock<std::mutex> hold(s.lock);
        if (at) {
            if (s.TakeAt(s.IndexOf(at), static_cast<uint32_t>(granules)))
                g = s.IndexOf(at);
        } else {
            if (commit && granules == 1) {
                g = s.PopCached(pages);
                fromCache = g >= 0;
            }
            if (g < 0 && granules <= UINT32_MAX)
                g = s.TakeRun(static_cast<uint32_t>(granules));
        }
        if (g >= 0) {
            MarkReserved(s, static_cast<uint32_t>(g), length);
            if (commit)
                MarkRange(s, s.AddressOf(static_cast<uint32_t>(g)), s.AddressOf(static_cast<uint32_t>(g)) + length,
                          true);
            break;
        }
        // Cached granules may be what is missing: give them back and try once more.
        hold.unlock();
        if (attempt > 0 || at || !DrainCache(s))
            return nullptr;
    }
    const uintptr_t start = s.AddressOf(static_cast<uint32_t>(g));
    if (fromCache) {
        // Still committed from its last use: it must read as fresh pages do.
        VM_UNPOISON(reinterpret_cast<void*>(start), length);
        std::memset(reinterpret_cast<void*>(start), 0, length);
    } else if (commit && !Protect(start, start + length)) {
        std::lock_guard<std::mutex> hold(s.lock);
        MarkRange(s, start, start + length, false);
        s.reserved -= length;
        s.PutRun(static_cast<uint32_t>(g), granules);
        return nullptr;
    }
    return reinterpret_cast<void*>(start);
}

} // namespace

void* Allocate(void* address, size_t size, uint32_t flags) {
    Space* sp = GetSpace();
    if (!sp || size == 0 || size > kUserAddressEnd)
        return nullptr;
    Space& s = *sp;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!address)
        flags |= kReserve;
    if (flags & kReserve) {
        if (!address)
            return Reserve(s, 0, RoundUp(size, kPageSize), flags & kCommit);
        const uintptr_t start = a & ~(kAllocationGranularity - 1);
        const size_t length = RoundUp(a + size, kPageSize) - start;
        if (!s.Contains(start) || length > s.End() - start)
            return nullptr;
        return Reserve(s, start, length, flags & kCommit);
    }
    if (!(flags & kCommit))
        return nullptr;
    const uintptr_t start = a & ~(kPageSize - 1);
    const uintptr_t end = RoundUp(a + size, kPageSize);
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!Covered(s, start, end))
            return nullptr;
    }
    if (!Protect(start, end))
        return nullptr;
    std::lock_guard<std::mutex> hold(s.lock);
    if (Covered(s, start, end))
        MarkRange(s, start, end, true);
    return reinterpret_cast<void*>(start);
}

bool Free(void* address, size_t size, uint32_t flags) {
    Space* sp = GetSpace();
    if (!sp)
        return false;
    Space& s = *sp;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (flags == kDecommit) {
        const uintptr_t start = a & ~(kPageSize - 1);
        uintptr_t end;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (!s.Contains(start))
                return false;
            const int64_t head = s.HeadOf(s.IndexOf(start));
            if (head < 0)
                return false;
            const uintptr_t rs = s.AddressOf(static_cast<uint32_t>(head));
            end = size ? RoundUp(a + size, kPageSize) : rs + s.At(static_cast<uint32_t>(head)).value;
            if (!Covered(s, start, end))
                return false;
        }
        if (!Discard(start, end))
            return false;
        std::lock_guard<std::mutex> hold(s.lock);
        if (Covered(s, start, end))
            MarkRange(s, start, end, false);
        return true;
    }
    if (!s.Contains(a) || (a & (kAllocationGranularity - 1)))
        return false;
    const uint32_t g = s.IndexOf(a);
    size_t length;
    bool cache = false;
    bool anyCommitted = false;
    size_t granules;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        Granule& head = s.At(g);
        if (!(head.state & kReservedHead))
            return false;
        length = head.value;
        granules = RoundUp(length, kAllocationGranularity) >> kGranuleShift;
        for (size_t i = 0; i < granules && !anyCommitted; ++i)
            anyCommitted = s.At(static_cast<uint32_t>(g + i)).committed != 0;
        const size_t pages = length / kPageSize;
        const bool whole = granules == 1 && head.committed == PageMask(0, pages);
        MarkRange(s, a, a + length, false);
        s.reserved -= length;
        cache = whole && s.PushCached(g, pages);
        if (cache) // before anyone can take it again
            VM_POISON(address, length);
        if (!cache) {
            // Neither free nor reserved until its pages are gone.
            for (size_t i = 0; i < granules; ++i) {
                Granule& r = s.At(static_cast<uint32_t>(g + i));
                r = Granule{};
                r.state = kInTransit;
            }
        }
    }
    if (cache)
        return true;
    const bool ok = !anyCommitted || Discard(a, a + RoundUp(length, kAllocationGranularity));
    std::lock_guard<std::mutex> hold(s.lock);
    s.PutRun(g, granules);
    return ok;
}

bool Query(const void* address, RegionInfo* out) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a >= kUserAddressEnd)
        return false;
    const uintptr_t base = a & ~(kPageSize - 1);
    out->base = base;
    out->allocationBase = 0;
    out->state = kStateFree;
    Space* sp = GetSpace();
    if (!sp || !sp->Contains(base)) {
        out->regionSize = (sp && base < sp->Base() ? sp->Base() : kUserAddressEnd) - base;
        return true;
    }
    Space& s = *sp;
    std::lock_guard<std::mutex> hold(s.lock);
    const uint32_t g = s.IndexOf(base);
    const int64_t head = s.HeadOf(g);
    const uintptr_t granuleEnd = s.AddressOf(g) + kAllocationGranularity;
    if (head >= 0) {
        const uintptr_t rs = s.AddressOf(static_cast<uint32_t>(head));
        const uintptr_t re = rs + s.At(static_cast<uint32_t>(head)).value;
        if (base < re) {
            // Pages with the same state as this one, up to the reservation's end.
            const bool committed = (s.At(g).committed >> ((base - s.AddressOf(g)) / kPageSize)) & 1;
            uintptr_t p = base + kPageSize;
            while (p < re) {
                const uint32_t pg = s.IndexOf(p);
                const bool c = (s.At(pg).committed >> ((p - s.AddressOf(pg)) / kPageSize)) & 1;
                if (c != committed)
                    break;
                p += kPageSize;
            }
            out->allocationBase = rs;
            out->regionSize = p - base;
            out->state = committed ? kStateCommitted : kStateReserved;
            return true;
        }
        // The unused end of a reservation's last granule, and the free run after it.
        uintptr_t end = granuleEnd;
        if (g + 1u < s.IndexOf(s.End() - 1) + 1u)
            end += s.FreeRunAt(g + 1) * kAllocationGranularity;
        out->regionSize = end - base;
        return true;
    }
    const uint64_t run = s.FreeRunAt(g);
    out->regionSize = (run ? s.AddressOf(g) + run * kAllocationGranularity : granuleEnd) - base;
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
    Space* s = GetSpace();
    if (!s)
        return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->reserved;
}

size_t CommittedBytes() {
    Space* s = GetSpace();
    if (!s)
        return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->committed;
}

} // namespace Platform::Vm
