#include "kestle/memory/dlheap272.h"

#include "kestle/memory/heapglue.h"
#include "kestle/memory/pagesource.h"
#include "kestle/thread/scopedlock.h"
#include "platform/process/processtimes.h"

#include <cstdio>
#include <cstring>

// Every function that walks chunk headers carries KV_HEAP_INTERNAL: freed blocks are
// poisoned for AddressSanitizer, and only the heap itself may look inside them.

namespace Kestle {

namespace {

using Chunk = DLHeap272::Chunk;

constexpr size_t kSizeSz = sizeof(size_t);
constexpr size_t kAlignment = 16;
constexpr size_t kAlignMask = kAlignment - 1;
constexpr size_t kMinSize = (sizeof(Chunk) + kAlignMask) & ~kAlignMask;
constexpr size_t kMaxRequest = (~size_t(0) - 2 * kMinSize) >> 1;

constexpr size_t kPrevInuse = 1;
constexpr size_t kIsMmapped = 2;
constexpr size_t kSizeBits = kPrevInuse | kIsMmapped;

constexpr size_t kMinLargeSize = 512;
constexpr size_t kMaxFastSize = 80;
// Freeing a chunk at least this large first consolidates the fast bins.
constexpr size_t kFastbinConsolidationThreshold = 0x10000;
constexpr size_t kMmapAsMoreCoreSize = 0x100000;

constexpr size_t kDefaultTrimThreshold = 0x40000;
constexpr size_t kDefaultTopPad = 0;
constexpr size_t kDefaultMmapThreshold = 0x40000;
constexpr int kDefaultMmapMax = 65536;

KV_HEAP_INTERNAL inline void* ChunkToMem(Chunk* p) { return reinterpret_cast<char*>(p) + 2 * kSizeSz; }
KV_HEAP_INTERNAL inline Chunk* MemToChunk(const void* mem) {
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(mem)) - 2 * kSizeSz);
}
KV_HEAP_INTERNAL inline Chunk* ChunkAt(void* p, size_t offset) {
    return reinterpret_cast<Chunk*>(static_cast<char*>(p) + offset);
}
KV_HEAP_INTERNAL inline size_t ChunkSize(const Chunk* p) { return p->size & ~kSizeBits; }
KV_HEAP_INTERNAL inline bool PrevInuse(const Chunk* p) { return (p->size & kPrevInuse) != 0; }
KV_HEAP_INTERNAL inline bool IsMmapped(const Chunk* p) { return (p->size & kIsMmapped) != 0; }
KV_HEAP_INTERNAL inline bool InuseAt(Chunk* p, size_t s) { return (ChunkAt(p, s)->size & kPrevInuse) != 0; }
KV_HEAP_INTERNAL inline void SetInuseAt(Chunk* p, size_t s) { ChunkAt(p, s)->size |= kPrevInuse; }
KV_HEAP_INTERNAL inline void SetHeadSize(Chunk* p, size_t s) { p->size = (p->size & kSizeBits) | s; }
KV_HEAP_INTERNAL inline void SetFoot(Chunk* p, size_t s) { ChunkAt(p, s)->prevSize = s; }
KV_HEAP_INTERNAL inline size_t RequestToSize(size_t req) {
    return req + kSizeSz + kAlignMask < kMinSize ? kMinSize : (req + kSizeSz + kAlignMask) & ~kAlignMask;
}

KV_HEAP_INTERNAL inline bool InSmallBinRange(size_t s) { return s < kMinLargeSize; }
KV_HEAP_INTERNAL inline uint32_t SmallBinIndex(size_t s) { return uint32_t(s >> 3); }
KV_HEAP_INTERNAL inline uint32_t LargeBinIndex(size_t s) {
    if ((s >> 6) <= 32)
        return uint32_t(56 + (s >> 6));
    if ((s >> 9) <= 20)
        return uint32_t(91 + (s >> 9));
    if ((s >> 12) <= 10)
        return uint32_t(110 + (s >> 12));
    if ((s >> 15) <= 4)
        return uint32_t(119 + (s >> 15));
    if ((s >> 18) <= 2)
        return uint32_t(124 + (s >> 18));
    return 126;
}
KV_HEAP_INTERNAL inline uint32_t BinIndex(size_t s) { return InSmallBinRange(s) ? SmallBinIndex(s) : LargeBinIndex(s); }
KV_HEAP_INTERNAL inline uint32_t FastBinIndex(size_t s) { return uint32_t((s >> 3) - 2); }

constexpr uint32_t kUnsorted = 1;

KV_HEAP_INTERNAL inline void Unlink(Chunk* p) {
    Chunk* fd = p->fd;
    Chunk* bk = p->bk;
    fd->bk = bk;
    bk->fd = fd;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

DLHeap272::DLHeap272(PageSource* source)
    : HeapBase(source),
      m_trimThreshold(kDefaultTrimThreshold),
      m_topPad(kDefaultTopPad),
      m_mmapThreshold(kDefaultMmapThreshold),
      m_nMmapsMax(kDefaultMmapMax),
      m_lock(4096) {
    InitState();
    RegisterWithMap();
}

DLHeap272::~DLHeap272() {
    BeginDestruction();
    {
        ScopedLock hold(&m_lock);
        ReleaseAllPages();
        ForgetRegions();
        m_top = &m_initialTop;
    }
    UnregisterFromMap();
}

KV_HEAP_INTERNAL void DLHeap272::InitState() {
    for (uint32_t i = 0; i < kBins; ++i) {
        m_bins[i].prevSize = 0;
        m_bins[i].size = 0;
        m_bins[i].fd = m_bins[i].bk = &m_bins[i];
    }
    for (uint32_t i = 0; i < kFastBins; ++i)
        m_fastBins[i] = nullptr;
    for (uint32_t i = 0; i < kBinMapSize; ++i)
        m_binMap[i] = 0;
    m_initialTop.prevSize = 0;
    m_initialTop.size = 0;
    m_initialTop.fd = m_initialTop.bk = nullptr;
    m_top = &m_initialTop;
    m_lastRemainder = nullptr;
    m_haveFastChunks = false;
    SetMaxFast(kMaxFastSize);
    m_initialized = true;
}

void DLHeap272::SetMaxFast(size_t request) {
    m_maxFast = request == 0 ? 8 : RequestToSize(request);
}

// ---------------------------------------------------------------------------
// Fast-bin consolidation

KV_HEAP_INTERNAL void DLHeap272::Consolidate() {
    m_haveFastChunks = false;
    Chunk* unsorted = Bin(kUnsorted);
    for (uint32_t i = 0; i < kFastBins; ++i) {
        Chunk* p = m_fastBins[i];
        m_fastBins[i] = nullptr;
        while (p != nullptr) {
            Chunk* nextp = p->fd;
            size_t size = ChunkSize(p);
            Chunk* next = ChunkAt(p, size);
            size_t nextsize = ChunkSize(next);
            if (!PrevInuse(p)) {
                size_t prevsize = p->prevSize;
                size += prevsize;
                p = ChunkAt(p, 0 - prevsize);
                Unlink(p);
            }
            if (next != m_top) {
                bool nextinuse = InuseAt(next, nextsize);
                next->size = nextsize | (next->size & kIsMmapped);
                if (!nextinuse) {
                    size += nextsize;
                    Unlink(next);
                }
                Chunk* first = unsorted->fd;
                unsorted->fd = p;
                first->bk = p;
                p->size = size | kPrevInuse;
                p->bk = unsorted;
                p->fd = first;
                SetFoot(p, size);
            } else {
                size += nextsize;
                p->size = size | kPrevInuse;
                m_top = p;
            }
            p = nextp;
        }
    }
}

// ---------------------------------------------------------------------------
// malloc

KV_HEAP_INTERNAL void* DLHeap272::InternalMalloc(size_t bytes) {
    if (bytes >= kMaxRequest)
        return nullptr;
    size_t nb = RequestToSize(bytes);

    if (nb <= m_maxFast) {
        Chunk** fb = &m_fastBins[FastBinIndex(nb)];
        if (Chunk* victim = *fb) {
            *fb = victim->fd;
            return ChunkToMem(victim);
        }
    }

    uint32_t idx;
    if (InSmallBinRange(nb)) {
        idx = SmallBinIndex(nb);
        Chunk* bin = Bin(idx);
        Chunk* victim = bin->bk;
        if (victim != bin) {
            Chunk* bck = victim->bk;
            SetInuseAt(victim, nb);
            bin->bk = bck;
            bck->fd = bin;
            return ChunkToMem(victim);
        }
    } else {
        idx = LargeBinIndex(nb);
        if (m_haveFastChunks)
            Consolidate();
    }

    Chunk* unsorted = Bin(kUnsorted);
    for (;;) {
        // Sort the unsorted chunks into bins, taking an exact fit on the way.
        Chunk* victim;
        while ((victim = unsorted->bk) != unsorted) {
            Chunk* bck = victim->bk;
            size_t size = ChunkSize(victim);
            if (InSmallBinRange(nb) && bck == unsorted && victim == m_lastRemainder && size > nb + kMinSize) {
                // Locality for runs of small requests: split the last remainder.
                size_t remainderSize = size - nb;
                Chunk* remainder = ChunkAt(victim, nb);
                unsorted->bk = unsorted->fd = remainder;
                m_lastRemainder = remainder;
                remainder->bk = remainder->fd = unsorted;
                victim->size = nb | kPrevInuse;
                remainder->size = remainderSize | kPrevInuse;
                SetFoot(remainder, remainderSize);
                return ChunkToMem(victim);
            }
            unsorted->bk = bck;
            bck->fd = unsorted;
            if (size == nb) {
                SetInuseAt(victim, size);
                return ChunkToMem(victim);
            }
            uint32_t victimIndex;
            Chunk* fwd;
            if (InSmallBinRange(size)) {
                victimIndex = SmallBinIndex(size);
                bck = Bin(victimIndex);
                fwd = bck->fd;
            } else {
                // Large bins stay sorted, largest first.
                victimIndex = LargeBinIndex(size);
                bck = Bin(victimIndex);
                fwd = bck->fd;
                while (fwd != Bin(victimIndex) && ChunkSize(fwd) > size)
                    fwd = fwd->fd;
                bck = fwd->bk;
            }
            m_binMap[victimIndex >> 5] |= uint32_t(1) << (victimIndex & 31);
            victim->bk = bck;
            victim->fd = fwd;
            fwd->bk = victim;
            bck->fd = victim;
        }

        if (!InSmallBinRange(nb)) {
            // Smallest chunk of the request's own bin that fits.
            Chunk* bin = Bin(idx);
            for (victim = bin->bk; victim != bin; victim = victim->bk) {
                size_t size = ChunkSize(victim);
                if (size >= nb) {
                    size_t remainderSize = size - nb;
                    Unlink(victim);
                    if (remainderSize < kMinSize) {
                        SetInuseAt(victim, size);
                    } else {
                        Chunk* remainder = ChunkAt(victim, nb);
                        unsorted->bk = unsorted->fd = remainder;
                        remainder->bk = remainder->fd = unsorted;
                        victim->size = nb | kPrevInuse;
                        remainder->size = remainderSize | kPrevInuse;
                        SetFoot(remainder, remainderSize);
                    }
                    return ChunkToMem(victim);
                }
            }
        }

        // The next non-empty bin by the bin map.
        ++idx;
        uint32_t block = idx >> 5;
        uint32_t map = block < kBinMapSize ? m_binMap[block] : 0;
        uint32_t bit = uint32_t(1) << (idx & 31);
        bool useTop = idx >= kBins;
        while (!useTop) {
            if (bit > map || bit == 0) {
                do {
                    if (++block >= kBinMapSize) {
                        useTop = true;
                        break;
                    }
                } while ((map = m_binMap[block]) == 0);
                if (useTop)
                    break;
                idx = block << 5;
                bit = 1;
            }
            while ((bit & map) == 0) {
                ++idx;
                bit <<= 1;
            }
            Chunk* bin = Bin(idx);
            victim = bin->bk;
            if (victim == bin) {
                // A stale bit: the bin emptied since it was set.
                m_binMap[block] = map &= ~bit;
                ++idx;
                bit <<= 1;
                continue;
            }
            size_t size = ChunkSize(victim);
            size_t remainderSize = size - nb;
            Chunk* bck = victim->bk;
            bin->bk = bck;
            bck->fd = bin;
            if (remainderSize < kMinSize) {
                SetInuseAt(victim, size);
            } else {
                Chunk* remainder = ChunkAt(victim, nb);
                unsorted->bk = unsorted->fd = remainder;
                remainder->bk = remainder->fd = unsorted;
                if (InSmallBinRange(nb))
                    m_lastRemainder = remainder;
                victim->size = nb | kPrevInuse;
                remainder->size = remainderSize | kPrevInuse;
                SetFoot(remainder, remainderSize);
            }
            return ChunkToMem(victim);
        }

        victim = m_top;
        size_t size = ChunkSize(victim);
        if (size >= nb + kMinSize) {
            size_t remainderSize = size - nb;
            Chunk* remainder = ChunkAt(victim, nb);
            m_top = remainder;
            victim->size = nb | kPrevInuse;
            remainder->size = remainderSize | kPrevInuse;
            return ChunkToMem(victim);
        }
        if (!m_haveFastChunks)
            return SysMalloc(nb);
        Consolidate();
        idx = BinIndex(nb);
    }
}

// ---------------------------------------------------------------------------
// free

KV_HEAP_INTERNAL void DLHeap272::InternalFree(void* mem) {
    Chunk* p = MemToChunk(mem);
    size_t size = ChunkSize(p);

    if (IsMmapped(p)) {
        size_t offset = p->prevSize;
        char* base = reinterpret_cast<char*>(p) - offset;
        if (HeapGlue::ReleaseRuns(this, base, size + offset)) {
            --m_nMmaps;
            m_mmappedMem -= size + offset;
        }
        return;
    }
    if (!InuseAt(p, size))
        HeapGlue::Corrupted(this, mem);

    if (size <= m_maxFast) {
        Chunk** fb = &m_fastBins[FastBinIndex(size)];
        if (*fb == p)
            HeapGlue::Corrupted(this, mem);
        m_haveFastChunks = true;
        p->fd = *fb;
        *fb = p;
        return;
    }

    Chunk* next = ChunkAt(p, size);
    size_t nextsize = ChunkSize(next);
    if (!PrevInuse(p)) {
        size_t prevsize = p->prevSize;
        size += prevsize;
        p = ChunkAt(p, 0 - prevsize);
        Unlink(p);
    }
    if (next != m_top) {
        bool nextinuse = InuseAt(next, nextsize);
        next->size = nextsize | (next->size & kIsMmapped);
        if (!nextinuse) {
            Unlink(next);
            size += nextsize;
        }
        Chunk* bck = Bin(kUnsorted);
        Chunk* fwd = bck->fd;
        p->bk = bck;
        p->fd = fwd;
        bck->fd = p;
        fwd->bk = p;
        p->size = size | kPrevInuse;
        SetFoot(p, size);
    } else {
        size += nextsize;
        p->size = size | kPrevInuse;
        m_top = p;
    }

    if (size >= kFastbinConsolidationThreshold) {
        if (m_haveFastChunks)
            Consolidate();
        if (ChunkSize(m_top) >= m_trimThreshold)
            SysTrim(m_topPad);
    }
}

// ---------------------------------------------------------------------------
// memalign, realloc, comalloc

KV_HEAP_INTERNAL void* DLHeap272::InternalMemalign(size_t alignment, size_t bytes) {
    if (alignment <= kAlignment)
        return InternalMalloc(bytes);
    if (alignment < kMinSize)
        alignment = kMinSize;
    if ((alignment & (alignment - 1)) != 0) {
        size_t a = kAlignment * 2;
        while (a < alignment)
            a <<= 1;
        alignment = a;
    }
    if (bytes >= kMaxRequest - alignment)
        return nullptr;
    size_t nb = RequestToSize(bytes);
    char* m = static_cast<char*>(InternalMalloc(nb + alignment + kMinSize));
    if (m == nullptr)
        return nullptr;
    Chunk* p = MemToChunk(m);
    if ((reinterpret_cast<uintptr_t>(m) % alignment) != 0) {
        char* brk = reinterpret_cast<char*>(
            MemToChunk(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(m) + alignment - 1) & (0 - alignment))));
        if (size_t(brk - reinterpret_cast<char*>(p)) < kMinSize)
            brk += alignment;
        Chunk* newp = reinterpret_cast<Chunk*>(brk);
        size_t leadsize = size_t(brk - reinterpret_cast<char*>(p));
        size_t newsize = ChunkSize(p) - leadsize;
        if (IsMmapped(p)) {
            newp->prevSize = p->prevSize + leadsize;
            newp->size = newsize | kIsMmapped;
            return ChunkToMem(newp);
        }
        newp->size = newsize | kPrevInuse;
        SetInuseAt(newp, newsize);
        SetHeadSize(p, leadsize);
        InternalFree(ChunkToMem(p));
        p = newp;
    }
    if (!IsMmapped(p)) {
        size_t size = ChunkSize(p);
        if (size > nb + kMinSize) {
            size_t remainderSize = size - nb;
            Chunk* remainder = ChunkAt(p, nb);
            remainder->size = remainderSize | kPrevInuse;
            SetHeadSize(p, nb);
            HeapGlue::Poison(reinterpret_cast<char*>(remainder) + kSizeSz, remainderSize);
            InternalFree(ChunkToMem(remainder));
        }
    }
    return ChunkToMem(p);
}

KV_HEAP_INTERNAL void* DLHeap272::InternalRealloc(void* oldmem, size_t bytes) {
    if (bytes >= kMaxRequest)
        return nullptr;
    size_t nb = RequestToSize(bytes);
    Chunk* oldp = MemToChunk(oldmem);
    size_t oldsize = ChunkSize(oldp);

    if (IsMmapped(oldp)) {
        // Without remapping a mapped chunk stays only when it is large enough.
        if (oldsize >= nb + kSizeSz)
            return oldmem;
        void* newmem = InternalMalloc(bytes);
        if (newmem == nullptr)
            return nullptr;
        Chunk* np = MemToChunk(newmem);
        HeapGlue::Unpoison(newmem, ChunkSize(np) - (IsMmapped(np) ? 2 * kSizeSz : kSizeSz));
        std::memcpy(newmem, oldmem, oldsize - 2 * kSizeSz < bytes ? oldsize - 2 * kSizeSz : bytes);
        InternalFree(oldmem);
        return newmem;
    }
    if (!InuseAt(oldp, oldsize))
        HeapGlue::Corrupted(this, oldmem);

    Chunk* newp = oldp;
    size_t newsize = oldsize;
    if (oldsize < nb) {
        Chunk* next = ChunkAt(oldp, oldsize);
        if (next == m_top && (newsize = oldsize + ChunkSize(next)) >= nb + kMinSize) {
            SetHeadSize(oldp, nb);
            m_top = ChunkAt(oldp, nb);
            m_top->size = (newsize - nb) | kPrevInuse;
            return oldmem;
        }
        if (next != m_top && !InuseAt(next, ChunkSize(next)) && (newsize = oldsize + ChunkSize(next)) >= nb) {
            Unlink(next);
        } else {
            void* newmem = InternalMalloc(bytes);
            if (newmem == nullptr)
                return nullptr;
            Chunk* np = MemToChunk(newmem);
            newsize = ChunkSize(np);
            if (np == next) {
                // The new chunk is the one right after: extend in place.
                newsize += oldsize;
                newp = oldp;
            } else {
                HeapGlue::Unpoison(newmem, newsize - (IsMmapped(np) ? 2 * kSizeSz : kSizeSz));
                std::memcpy(newmem, oldmem, oldsize - kSizeSz < bytes ? oldsize - kSizeSz : bytes);
                HeapGlue::Poison(reinterpret_cast<char*>(oldp) + kSizeSz, oldsize);
                InternalFree(oldmem);
                return newmem;
            }
        }
    }
    size_t remainderSize = newsize - nb;
    if (remainderSize < kMinSize) {
        SetHeadSize(newp, newsize);
        SetInuseAt(newp, newsize);
    } else {
        Chunk* remainder = ChunkAt(newp, nb);
        SetHeadSize(newp, nb);
        remainder->size = remainderSize | kPrevInuse;
        SetInuseAt(remainder, remainderSize);
        HeapGlue::Poison(reinterpret_cast<char*>(remainder) + kSizeSz, remainderSize);
        InternalFree(ChunkToMem(remainder));
    }
    return ChunkToMem(newp);
}

// opts bit 0: every element has sizes[0]; bit 1: clear the elements.
KV_HEAP_INTERNAL void** DLHeap272::InternalComalloc(size_t count, const size_t* sizes, int opts, void** chunks) {
    if (m_haveFastChunks)
        Consolidate();
    void** marray;
    size_t arraySize;
    if (chunks != nullptr) {
        if (count == 0)
            return chunks;
        marray = chunks;
        arraySize = 0;
    } else {
        if (count == 0)
            return static_cast<void**>(InternalMalloc(0));
        if (count > kMaxRequest / sizeof(void*))
            return nullptr;
        marray = nullptr;
        arraySize = RequestToSize(count * sizeof(void*));
    }
    size_t elementSize;
    size_t contentsSize = 0;
    if (opts & 1) {
        if (sizes[0] >= kMaxRequest || count > kMaxRequest / RequestToSize(sizes[0]))
            return nullptr;
        elementSize = RequestToSize(sizes[0]);
        contentsSize = count * elementSize;
    } else {
        elementSize = 0;
        for (size_t i = 0; i < count; ++i) {
            if (sizes[i] >= kMaxRequest || contentsSize > kMaxRequest)
                return nullptr;
            contentsSize += RequestToSize(sizes[i]);
        }
    }
    if (contentsSize + arraySize >= kMaxRequest)
        return nullptr;
    size_t size = contentsSize + arraySize - kSizeSz;
    // One chunk from the break, never a direct mapping: the pieces are freed alone.
    int mmx = m_nMmapsMax;
    m_nMmapsMax = 0;
    void* mem = InternalMalloc(size);
    m_nMmapsMax = mmx;
    if (mem == nullptr)
        return nullptr;
    Chunk* p = MemToChunk(mem);
    size_t remainderSize = ChunkSize(p);
    HeapGlue::Unpoison(mem, remainderSize - kSizeSz);
    if (opts & 2)
        std::memset(mem, 0, remainderSize - kSizeSz - arraySize);
    if (marray == nullptr) {
        Chunk* arrayChunk = ChunkAt(p, contentsSize);
        marray = static_cast<void**>(ChunkToMem(arrayChunk));
        arrayChunk->size = (remainderSize - contentsSize) | kPrevInuse;
        remainderSize = contentsSize;
    }
    for (size_t i = 0;; ++i) {
        marray[i] = ChunkToMem(p);
        if (i != count - 1) {
            size_t s = elementSize != 0 ? elementSize : RequestToSize(sizes[i]);
            remainderSize -= s;
            p->size = s | kPrevInuse;
            p = ChunkAt(p, s);
        } else {
            p->size = remainderSize | kPrevInuse;
            break;
        }
    }
    return marray;
}

// ---------------------------------------------------------------------------
// System memory

KV_HEAP_INTERNAL void* DLHeap272::SysMalloc(size_t nb) {
    const size_t pagemask = m_pageSize - 1;
    if (nb >= m_mmapThreshold && m_nMmaps < m_nMmapsMax) {
        size_t size = (nb + kSizeSz + kAlignMask + pagemask) & ~pagemask;
        if (size > nb) {
            char* mm = static_cast<char*>(
                AllocatePages(nullptr, size, PageSource::kReserve | PageSource::kCommit | PageSource::kTopDown));
            if (mm != nullptr) {
                size_t front = reinterpret_cast<uintptr_t>(mm + 2 * kSizeSz) & kAlignMask;
                size_t correction = front != 0 ? kAlignment - front : 0;
                Chunk* p = reinterpret_cast<Chunk*>(mm + correction);
                p->prevSize = correction;
                p->size = (size - correction) | kIsMmapped;
                if (++m_nMmaps > m_maxNMmaps)
                    m_maxNMmaps = m_nMmaps;
                if ((m_mmappedMem += size) > m_maxMmappedMem)
                    m_maxMmappedMem = m_mmappedMem;
                if (m_mmappedMem + m_sbrkedMem > m_maxTotalMem)
                    m_maxTotalMem = m_mmappedMem + m_sbrkedMem;
                return ChunkToMem(p);
            }
        }
    }

    Chunk* oldTop = m_top;
    size_t oldSize = ChunkSize(oldTop);
    char* oldEnd = reinterpret_cast<char*>(oldTop) + oldSize;

    size_t size = (nb + m_topPad + kMinSize + pagemask) & ~pagemask;
    char* brk = static_cast<char*>(MoreCore(ptrdiff_t(size)));
    char* end = nullptr;
    if (brk != kMoreCoreFailure) {
        end = static_cast<char*>(MoreCore(0));
    } else {
        // The break cannot grow: map a block of at least 1 MB as the new top.
        size_t msize = size < kMmapAsMoreCoreSize ? kMmapAsMoreCoreSize : (size + m_granularity - 1) & ~(m_granularity - 1);
        brk = static_cast<char*>(AllocatePages(nullptr, msize, PageSource::kReserve | PageSource::kCommit));
        if (brk == nullptr)
            return nullptr;
        end = brk + msize;
        size = msize;
    }
    size = size_t(end - brk);
    m_sbrkedMem += size;

    if (brk == oldEnd && oldTop != &m_initialTop) {
        oldTop->size = (size + oldSize) | kPrevInuse;
    } else {
        size_t front = reinterpret_cast<uintptr_t>(brk + 2 * kSizeSz) & kAlignMask;
        char* aligned = brk + (front != 0 ? kAlignment - front : 0);
        m_top = reinterpret_cast<Chunk*>(aligned);
        m_top->size = size_t(end - aligned) | kPrevInuse;
        if (oldTop != &m_initialTop && oldSize != 0) {
            // Fence the old top so that it never coalesces past its end, then free it.
            oldSize = (oldSize - 3 * kSizeSz) & ~kAlignMask;
            oldTop->size = oldSize | (oldTop->size & kPrevInuse);
            ChunkAt(oldTop, oldSize)->size = kSizeSz | kPrevInuse;
            ChunkAt(oldTop, oldSize + kSizeSz)->size = kSizeSz | kPrevInuse;
            if (oldSize >= kMinSize) {
                // Freeing a large old top must not trim the new top before the
                // request is carved from it.
                size_t trimThreshold = m_trimThreshold;
                m_trimThreshold = ~size_t(0);
                HeapGlue::Poison(reinterpret_cast<char*>(oldTop) + kSizeSz, oldSize);
                InternalFree(ChunkToMem(oldTop));
                m_trimThreshold = trimThreshold;
            }
        }
    }
    if (m_sbrkedMem > m_maxSbrkedMem)
        m_maxSbrkedMem = m_sbrkedMem;
    if (m_mmappedMem + m_sbrkedMem > m_maxTotalMem)
        m_maxTotalMem = m_mmappedMem + m_sbrkedMem;

    Chunk* p = m_top;
    size_t topSize = ChunkSize(p);
    if (topSize >= nb + kMinSize) {
        Chunk* remainder = ChunkAt(p, nb);
        m_top = remainder;
        p->size = nb | kPrevInuse;
        remainder->size = (topSize - nb) | kPrevInuse;
        return ChunkToMem(p);
    }
    return nullptr;
}

KV_HEAP_INTERNAL bool DLHeap272::SysTrim(size_t pad) {
    if (m_top == &m_initialTop)
        return false;
    size_t topSize = ChunkSize(m_top);
    if (topSize < pad + kMinSize + m_pageSize)
        return false;
    size_t extra = ((topSize - pad - kMinSize + (m_pageSize - 1)) / m_pageSize - 1) * m_pageSize;
    if (extra == 0)
        return false;
    // Only a top that ends at the break can shrink it.
    char* current = static_cast<char*>(MoreCore(0));
    if (current != reinterpret_cast<char*>(m_top) + topSize)
        return false;
    MoreCore(-ptrdiff_t(extra));
    char* now = static_cast<char*>(MoreCore(0));
    if (now == kMoreCoreFailure)
        return false;
    size_t released = size_t(current - now);
    if (released == 0)
        return false;
    m_sbrkedMem -= released;
    m_top->size = (topSize - released) | kPrevInuse;
    return true;
}

// ---------------------------------------------------------------------------
// Allocator operations

// A mapped chunk ends with its mapping: nothing after it is the heap's to close.
KV_HEAP_INTERNAL void DLHeap272::MarkHandedOut(void* mem) const {
    if (IsMmapped(MemToChunk(mem)))
        HeapGlue::Unpoison(mem, UsableSizeLocked(mem));
    else
        HeapGlue::MarkBlock(mem, UsableSizeLocked(mem));
}

KV_HEAP_INTERNAL void* DLHeap272::Allocate(size_t size) {
    ScopedLock hold(&m_lock);
    void* mem = InternalMalloc(size);
    if (mem != nullptr)
        MarkHandedOut(mem);
    return mem;
}

KV_HEAP_INTERNAL void* DLHeap272::AllocateAligned(size_t size, size_t alignment) {
    ScopedLock hold(&m_lock);
    void* mem = InternalMemalign(alignment, size);
    if (mem != nullptr)
        MarkHandedOut(mem);
    return mem;
}

KV_HEAP_INTERNAL void DLHeap272::Free(void* pointer) {
    if (pointer == nullptr)
        return;
    if (HeapGlue::IsFreed(pointer))
        HeapGlue::Corrupted(this, pointer);
    ScopedLock hold(&m_lock);
    Chunk* p = MemToChunk(pointer);
    if (!IsMmapped(p))
        HeapGlue::Poison(reinterpret_cast<char*>(p) + kSizeSz, ChunkSize(p));
    InternalFree(pointer);
}

KV_HEAP_INTERNAL void* DLHeap272::Reallocate(void* pointer, size_t size) {
    if (pointer != nullptr && HeapGlue::IsFreed(pointer))
        HeapGlue::Corrupted(this, pointer);
    ScopedLock hold(&m_lock);
    void* mem = pointer == nullptr ? InternalMalloc(size) : InternalRealloc(pointer, size);
    if (mem != nullptr)
        MarkHandedOut(mem);
    return mem;
}

KV_HEAP_INTERNAL void* DLHeap272::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    ScopedLock hold(&m_lock);
    void* mem = InternalMemalign(alignment, size);
    if (mem == nullptr)
        return nullptr;
    MarkHandedOut(mem);
    if (pointer != nullptr) {
        size_t old = UsableSizeLocked(pointer);
        std::memcpy(mem, pointer, old < size ? old : size);
        Chunk* p = MemToChunk(pointer);
        if (!IsMmapped(p))
            HeapGlue::Poison(reinterpret_cast<char*>(p) + kSizeSz, ChunkSize(p));
        InternalFree(pointer);
    }
    return mem;
}

size_t DLHeap272::GetMaxBlockSize() const { return ApplicationAddressRange(); }

KV_HEAP_INTERNAL size_t DLHeap272::GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const {
    if (header != nullptr)
        *header = 0;
    if (trailer != nullptr)
        *trailer = 0;
    if (pointer == nullptr)
        return 0;
    // Neighbours' frees rewrite the flag bits of this chunk's size word.
    ScopedLock hold(&m_lock);
    const Chunk* p = MemToChunk(pointer);
    // A mapped chunk has no successor to lend it the next chunk's first word.
    if (header != nullptr)
        *header = IsMmapped(p) ? 2 * kSizeSz : kSizeSz;
    return ChunkSize(p);
}

size_t DLHeap272::GetAlignment() const { return kAlignment; }
const char* DLHeap272::GetName() const { return "Kestle DL Malloc"; }
const char* DLHeap272::GetVersion() const { return "2.72"; }

// ---------------------------------------------------------------------------
// The rest of the published interface

void* DLHeap272::Calloc(size_t count, size_t size) {
    if (size != 0 && count > kMaxRequest / size)
        return nullptr;
    void* mem = Allocate(count * size);
    if (mem != nullptr)
        std::memset(mem, 0, count * size);
    return mem;
}

void* DLHeap272::Valloc(size_t size) { return AllocateAligned(size, m_pageSize); }

void* DLHeap272::Pvalloc(size_t size) {
    if (size >= kMaxRequest)
        return nullptr;
    return AllocateAligned((size + m_pageSize - 1) & ~(m_pageSize - 1), m_pageSize);
}

void** DLHeap272::IndependentCalloc(size_t count, size_t size, void** chunks) {
    ScopedLock hold(&m_lock);
    size_t sz = size;
    return InternalComalloc(count, &sz, 3, chunks);
}

void** DLHeap272::IndependentComalloc(size_t count, const size_t* sizes, void** chunks) {
    ScopedLock hold(&m_lock);
    return InternalComalloc(count, sizes, 0, chunks);
}

bool DLHeap272::TrimTo(size_t pad) {
    ScopedLock hold(&m_lock);
    Consolidate();
    return SysTrim(pad);
}

size_t DLHeap272::UsableSize(const void* pointer) {
    ScopedLock hold(&m_lock);
    return UsableSizeLocked(pointer);
}

KV_HEAP_INTERNAL size_t DLHeap272::UsableSizeLocked(const void* pointer) const {
    if (pointer == nullptr)
        return 0;
    Chunk* p = MemToChunk(pointer);
    if (IsMmapped(p))
        return ChunkSize(p) - 2 * kSizeSz;
    if (InuseAt(p, ChunkSize(p)))
        return ChunkSize(p) - kSizeSz;
    return 0;
}

KV_HEAP_INTERNAL DLHeap272::MallocInfo DLHeap272::InfoLocked() {
    MallocInfo mi{};
    size_t avail = m_top != &m_initialTop ? ChunkSize(m_top) : 0;
    size_t nblocks = 1; // the top
    for (uint32_t i = 0; i < kFastBins; ++i) {
        for (Chunk* p = m_fastBins[i]; p != nullptr; p = p->fd) {
            ++mi.smblks;
            mi.fsmblks += ChunkSize(p);
        }
    }
    avail += mi.fsmblks;
    for (uint32_t i = 1; i < kBins; ++i) {
        for (Chunk* p = m_bins[i].bk; p != &m_bins[i]; p = p->bk) {
            ++nblocks;
            avail += ChunkSize(p);
        }
    }
    mi.arena = m_sbrkedMem;
    mi.ordblks = nblocks;
    mi.hblks = size_t(m_nMmaps);
    mi.hblkhd = m_mmappedMem;
    mi.usmblks = m_maxTotalMem;
    mi.uordblks = m_sbrkedMem - avail;
    mi.fordblks = avail;
    mi.keepcost = m_top != &m_initialTop ? ChunkSize(m_top) : 0;
    return mi;
}

DLHeap272::MallocInfo DLHeap272::Info() {
    ScopedLock hold(&m_lock);
    return InfoLocked();
}

int DLHeap272::Options(int parameter, int value) {
    ScopedLock hold(&m_lock);
    Consolidate();
    switch (parameter) {
    case kMaxFast:
        if (value < 0 || size_t(value) > kMaxFastSize)
            return 0;
        SetMaxFast(size_t(value));
        return 1;
    case kTrimThreshold:
        m_trimThreshold = size_t(unsigned(value));
        return 1;
    case kTopPad:
        m_topPad = size_t(unsigned(value));
        return 1;
    case kMmapThreshold:
        m_mmapThreshold = size_t(unsigned(value));
        return 1;
    case kMmapMax:
        m_nMmapsMax = value;
        return 1;
    default:
        return 0;
    }
}

void DLHeap272::PrintStatistics() {
    ScopedLock hold(&m_lock);
    MallocInfo mi = InfoLocked();
    // The address space by state, region by region as the page source sees it.
    size_t bytes[4] = {0, 0, 0, 0};
    uintptr_t address = 0;
    const uintptr_t end = ApplicationAddressRange() + PageSource::kGranularity;
    while (address < end) {
        PageQueryRecord record;
        if (!QueryPages(reinterpret_cast<void*>(address), &record) || record.regionSize == 0 ||
            record.regionSize == SIZE_MAX)
            break;
        uintptr_t regionEnd = record.baseAddress + record.regionSize;
        if (regionEnd <= address)
            break;
        bytes[record.state & 3] += size_t(regionEnd - address);
        address = regionEnd;
    }
    std::fprintf(stderr, "free bytes       = %10lu\n", static_cast<unsigned long>(bytes[PageSource::kStateFree]));
    std::fprintf(stderr, "reserved bytes   = %10lu\n", static_cast<unsigned long>(bytes[PageSource::kStateReserved]));
    std::fprintf(stderr, "committed bytes  = %10lu\n", static_cast<unsigned long>(bytes[PageSource::kStateCommitted]));
    std::fprintf(stderr, "max system bytes = %10lu\n", static_cast<unsigned long>(mi.usmblks));
    std::fprintf(stderr, "system bytes     = %10lu\n", static_cast<unsigned long>(mi.arena + mi.hblkhd));
    std::fprintf(stderr, "in use bytes     = %10lu\n", static_cast<unsigned long>(mi.uordblks + mi.hblkhd));
    uint64_t kernel = 0;
    uint64_t user = 0;
    if (Platform::GetProcessTimes(&kernel, &user)) {
        // The times come in 100-nanosecond units.
        std::fprintf(stderr, "kernel ms        = %10lu\n", static_cast<unsigned long>(kernel / 10000));
        std::fprintf(stderr, "user ms          = %10lu\n", static_cast<unsigned long>(user / 10000));
    }
}

} // namespace Kestle
