#include "kestle/memory/dlheap283.h"

#include "kestle/memory/heapglue.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>
#include <new>

// Every function that walks chunk headers carries KV_HEAP_INTERNAL: freed blocks are
// poisoned for AddressSanitizer, and only the heap itself may look inside them.

namespace Kestle {

namespace {

using Chunk = DLHeap283::Chunk;
using TreeChunk = DLHeap283::TreeChunk;
using Segment = DLHeap283::Segment;

constexpr size_t kSizeT = sizeof(size_t);
constexpr size_t kAlignment = 16;
constexpr size_t kAlignMask = kAlignment - 1;
constexpr size_t kChunkOverhead = kSizeT;
constexpr size_t kMmapChunkOverhead = 2 * kSizeT;
constexpr size_t kMmapFootPad = 4 * kSizeT;
constexpr size_t kMinChunkSize = (sizeof(Chunk) + kAlignMask) & ~kAlignMask;
constexpr size_t kMinRequest = kMinChunkSize - kChunkOverhead - 1;
constexpr size_t kMaxRequest = (~size_t(0) - kMinChunkSize) >> 2;
// Room kept at the end of every segment for the fence-post headers that stop
// coalescing at the segment's end.
constexpr size_t kTopFootSize = 2 * kAlignment;

constexpr size_t kPinuse = 1;
constexpr size_t kCinuse = 2;
constexpr size_t kInuse = kPinuse | kCinuse;
constexpr size_t kFlagBits = 7;
constexpr size_t kFencepostHead = kInuse | kSizeT;
constexpr size_t kIsMmapped = 1; // in prevFoot of a directly mapped chunk

constexpr uint32_t kSmallBinShift = 3;
constexpr uint32_t kTreeBinShift = 8;
constexpr size_t kMinLargeSize = size_t(1) << kTreeBinShift;
constexpr size_t kMaxSmallSize = kMinLargeSize - 1;
constexpr size_t kMaxSmallRequest = kMaxSmallSize - kAlignMask - kChunkOverhead;

constexpr uint32_t kUseLock = 1;
constexpr uint32_t kUseMmap = 2;
constexpr uint32_t kNonContiguous = 4;
constexpr uint32_t kSegmentMapped = 1;
constexpr uint32_t kSegmentExtern = 8;

constexpr size_t kMagic = 0x58585858;
constexpr size_t kDefaultGranularity = 0x10000;
constexpr size_t kDefaultTrimThreshold = 0x200000;
constexpr size_t kDefaultMmapThreshold = 0x40000;
constexpr size_t kDefaultReleaseThreshold = 0x10000;
constexpr size_t kNeverRelease = 0xFFFFFFFF;
constexpr uint32_t kDefaultFlags = kUseLock | kUseMmap | kNonContiguous;

constexpr uint32_t kReserve = 1;
constexpr uint32_t kCommit = 2;
constexpr uint32_t kTopDown = 4;

KV_HEAP_INTERNAL inline void* ChunkToMem(Chunk* p) { return reinterpret_cast<char*>(p) + 2 * kSizeT; }
KV_HEAP_INTERNAL inline Chunk* MemToChunk(void* mem) {
    return reinterpret_cast<Chunk*>(static_cast<char*>(mem) - 2 * kSizeT);
}
KV_HEAP_INTERNAL inline Chunk* ChunkPlus(void* p, size_t offset) {
    return reinterpret_cast<Chunk*>(static_cast<char*>(p) + offset);
}
KV_HEAP_INTERNAL inline Chunk* ChunkMinus(void* p, size_t offset) {
    return reinterpret_cast<Chunk*>(static_cast<char*>(p) - offset);
}
KV_HEAP_INTERNAL inline size_t ChunkSize(const Chunk* p) { return p->head & ~kFlagBits; }
KV_HEAP_INTERNAL inline bool Cinuse(const Chunk* p) { return (p->head & kCinuse) != 0; }
KV_HEAP_INTERNAL inline bool Pinuse(const Chunk* p) { return (p->head & kPinuse) != 0; }
KV_HEAP_INTERNAL inline Chunk* NextChunk(Chunk* p) { return ChunkPlus(p, ChunkSize(p)); }
KV_HEAP_INTERNAL inline bool IsMmapped(const Chunk* p) {
    return !Pinuse(p) && (p->prevFoot & kIsMmapped) != 0;
}
KV_HEAP_INTERNAL inline size_t OverheadFor(const Chunk* p) {
    return IsMmapped(p) ? kMmapChunkOverhead : kChunkOverhead;
}
KV_HEAP_INTERNAL inline size_t AlignOffset(const void* a) {
    size_t v = reinterpret_cast<uintptr_t>(a) & kAlignMask;
    return v == 0 ? 0 : (kAlignment - v) & kAlignMask;
}
KV_HEAP_INTERNAL inline Chunk* AlignAsChunk(char* a) {
    return reinterpret_cast<Chunk*>(a + AlignOffset(a + 2 * kSizeT));
}
KV_HEAP_INTERNAL inline size_t PadRequest(size_t req) { return (req + kChunkOverhead + kAlignMask) & ~kAlignMask; }
KV_HEAP_INTERNAL inline size_t RequestToSize(size_t req) {
    return req < kMinRequest ? kMinChunkSize : PadRequest(req);
}

KV_HEAP_INTERNAL inline void SetFootOf(Chunk* p, size_t s) { ChunkPlus(p, s)->prevFoot = s; }
KV_HEAP_INTERNAL inline void SetSizeAndPinuseOfFreeChunk(Chunk* p, size_t s) {
    p->head = s | kPinuse;
    SetFootOf(p, s);
}
KV_HEAP_INTERNAL inline void SetFreeWithPinuse(Chunk* p, size_t s, Chunk* n) {
    n->head &= ~kPinuse;
    SetSizeAndPinuseOfFreeChunk(p, s);
}
KV_HEAP_INTERNAL inline void SetInuse(Chunk* p, size_t s) {
    p->head = (p->head & kPinuse) | s | kCinuse;
    ChunkPlus(p, s)->head |= kPinuse;
}
KV_HEAP_INTERNAL inline void SetInuseAndPinuse(Chunk* p, size_t s) {
    p->head = s | kInuse;
    ChunkPlus(p, s)->head |= kPinuse;
}
KV_HEAP_INTERNAL inline void SetSizeAndPinuseOfInuseChunk(Chunk* p, size_t s) { p->head = s | kInuse; }

KV_HEAP_INTERNAL inline uint32_t SmallIndex(size_t s) { return uint32_t(s >> kSmallBinShift); }
KV_HEAP_INTERNAL inline size_t SmallIndexToSize(uint32_t i) { return size_t(i) << kSmallBinShift; }
KV_HEAP_INTERNAL inline bool IsSmall(size_t s) { return (s >> kSmallBinShift) < DLHeap283::kSmallBins; }
KV_HEAP_INTERNAL inline uint32_t IndexToBit(uint32_t i) { return uint32_t(1) << i; }
KV_HEAP_INTERNAL inline uint32_t LeastBit(uint32_t x) { return x & (0u - x); }
KV_HEAP_INTERNAL inline uint32_t LeftBits(uint32_t x) { return (x << 1) | (0u - (x << 1)); }
KV_HEAP_INTERNAL inline uint32_t BitToIndex(uint32_t x) { return uint32_t(__builtin_ctz(x)); }

KV_HEAP_INTERNAL inline uint32_t TreeIndex(size_t s) {
    size_t x = s >> kTreeBinShift;
    if (x == 0)
        return 0;
    if (x > 0xFFFF)
        return DLHeap283::kTreeBins - 1;
    uint32_t k = 31 - uint32_t(__builtin_clz(uint32_t(x)));
    return (k << 1) + uint32_t((s >> (k + (kTreeBinShift - 1))) & 1);
}
KV_HEAP_INTERNAL inline uint32_t LeftShiftForTreeIndex(uint32_t i) {
    return i == DLHeap283::kTreeBins - 1 ? 0
                                         : uint32_t(sizeof(size_t) * 8 - 1) - ((i >> 1) + kTreeBinShift - 2);
}
KV_HEAP_INTERNAL inline TreeChunk* LeftmostChild(TreeChunk* t) {
    return t->child[0] != nullptr ? t->child[0] : t->child[1];
}

KV_HEAP_INTERNAL inline bool SegmentHolds(const Segment* sp, const void* a) {
    const char* c = static_cast<const char*>(a);
    return c >= sp->base && c < sp->base + sp->size;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

DLHeap283::DLHeap283(PageSource* source)
    : Allocator(source), m_lock(4096), m_initLock(4096), m_records(sizeof(Segment), alignof(Segment), source) {
    {
        ScopedLock guard(&m_initLock);
        m_magic = kMagic;
        m_pageSize = HeapGlue::PageSize(source);
        m_granularity = kDefaultGranularity;
        m_mmapThreshold = kDefaultMmapThreshold;
        m_trimThreshold = kDefaultTrimThreshold;
        m_defaultFlags = kDefaultFlags;
        m_segmentReleaseThreshold = kDefaultReleaseThreshold;
    }
    m_flags = m_defaultFlags;
    m_trimCheck = m_trimThreshold;
    InitBins();
    RegisterWithMap();
}

DLHeap283::~DLHeap283() {
    BeginDestruction();
    {
        ScopedLock guard(&m_lock);
        for (Segment* sp = m_segments; sp != nullptr; sp = sp->next)
            HeapGlue::Unpoison(sp->base, sp->size);
        ReleaseAllPages();
        m_segments = nullptr;
        m_top = nullptr;
        m_dv = nullptr;
        m_footprint = 0;
    }
    UnregisterFromMap();
}

// ---------------------------------------------------------------------------
// Bins

KV_HEAP_INTERNAL void DLHeap283::InitBins() {
    for (uint32_t i = 0; i < kSmallBins + 1; ++i) {
        Chunk* bin = &m_smallBins[i];
        bin->prevFoot = 0;
        bin->head = 0;
        bin->fd = bin->bk = bin;
    }
    for (uint32_t i = 0; i < kTreeBins; ++i)
        m_treeBins[i] = nullptr;
}

KV_HEAP_INTERNAL void DLHeap283::InsertSmallChunk(Chunk* p, size_t size) {
    uint32_t i = SmallIndex(size);
    Chunk* b = &m_smallBins[i];
    Chunk* f = b;
    if ((m_smallMap & IndexToBit(i)) == 0)
        m_smallMap |= IndexToBit(i);
    else
        f = b->fd;
    b->fd = p;
    f->bk = p;
    p->fd = f;
    p->bk = b;
}

KV_HEAP_INTERNAL void DLHeap283::UnlinkSmallChunk(Chunk* p, size_t size) {
    Chunk* f = p->fd;
    Chunk* b = p->bk;
    uint32_t i = SmallIndex(size);
    if (f == b)
        m_smallMap &= ~IndexToBit(i);
    f->bk = b;
    b->fd = f;
}

KV_HEAP_INTERNAL void DLHeap283::UnlinkFirstSmallChunk(Chunk* b, Chunk* p, uint32_t index) {
    Chunk* f = p->fd;
    if (b == f)
        m_smallMap &= ~IndexToBit(index);
    b->fd = f;
    f->bk = b;
}

KV_HEAP_INTERNAL void DLHeap283::InsertLargeChunk(TreeChunk* x, size_t size) {
    uint32_t i = TreeIndex(size);
    TreeChunk** h = &m_treeBins[i];
    x->index = i;
    x->child[0] = x->child[1] = nullptr;
    if ((m_treeMap & IndexToBit(i)) == 0) {
        m_treeMap |= IndexToBit(i);
        *h = x;
        x->parent = reinterpret_cast<TreeChunk*>(h);
        x->fd = x->bk = x;
        return;
    }
    TreeChunk* t = *h;
    size_t k = size << LeftShiftForTreeIndex(i);
    for (;;) {
        if (ChunkSize(reinterpret_cast<Chunk*>(t)) != size) {
            TreeChunk** c = &t->child[(k >> (sizeof(size_t) * 8 - 1)) & 1];
            k <<= 1;
            if (*c != nullptr) {
                t = *c;
            } else {
                *c = x;
                x->parent = t;
                x->fd = x->bk = x;
                return;
            }
        } else {
            TreeChunk* f = t->fd;
            t->fd = f->bk = x;
            x->fd = f;
            x->bk = t;
            x->parent = nullptr;
            return;
        }
    }
}

KV_HEAP_INTERNAL void DLHeap283::UnlinkLargeChunk(TreeChunk* x) {
    TreeChunk* xp = x->parent;
    TreeChunk* r;
    if (x->bk != x) {
        TreeChunk* f = x->fd;
        r = x->bk;
        f->bk = r;
        r->fd = f;
    } else {
        TreeChunk** rp;
        if (((r = *(rp = &x->child[1])) != nullptr) || ((r = *(rp = &x->child[0])) != nullptr)) {
            TreeChunk** cp;
            while ((*(cp = &r->child[1]) != nullptr) || (*(cp = &r->child[0]) != nullptr))
                r = *(rp = cp);
            *rp = nullptr;
        }
    }
    if (xp == nullptr)
        return; // a duplicate-size chunk hanging off a tree node
    TreeChunk** h = &m_treeBins[x->index];
    if (x == *h) {
        if ((*h = r) == nullptr)
            m_treeMap &= ~IndexToBit(x->index);
    } else if (xp->child[0] == x) {
        xp->child[0] = r;
    } else {
        xp->child[1] = r;
    }
    if (r != nullptr) {
        r->parent = xp;
        if (TreeChunk* c0 = x->child[0]) {
            r->child[0] = c0;
            c0->parent = r;
        }
        if (TreeChunk* c1 = x->child[1]) {
            r->child[1] = c1;
            c1->parent = r;
        }
    }
}

KV_HEAP_INTERNAL void DLHeap283::InsertChunk(Chunk* p, size_t size) {
    if (IsSmall(size))
        InsertSmallChunk(p, size);
    else
        InsertLargeChunk(reinterpret_cast<TreeChunk*>(p), size);
}

KV_HEAP_INTERNAL void DLHeap283::UnlinkChunk(Chunk* p, size_t size) {
    if (IsSmall(size))
        UnlinkSmallChunk(p, size);
    else
        UnlinkLargeChunk(reinterpret_cast<TreeChunk*>(p));
}

KV_HEAP_INTERNAL void DLHeap283::ReplaceDesignatedVictim(Chunk* p, size_t size) {
    if (m_dvSize != 0)
        InsertChunk(m_dv, m_dvSize);
    m_dvSize = size;
    m_dv = p;
}

KV_HEAP_INTERNAL void DLHeap283::InitTop(Chunk* p, size_t psize) {
    size_t offset = AlignOffset(ChunkToMem(p));
    p = ChunkPlus(p, offset);
    psize -= offset;
    m_top = p;
    m_topSize = psize;
    p->head = psize | kPinuse;
    // The trailing fake header makes the top look followed by an in-use chunk.
    ChunkPlus(p, psize)->head = kTopFootSize;
    m_trimCheck = m_trimThreshold;
}

// ---------------------------------------------------------------------------
// Tree allocation

KV_HEAP_INTERNAL void* DLHeap283::TreeMallocLarge(size_t nb) {
    TreeChunk* v = nullptr;
    size_t rsize = 0 - nb;
    uint32_t idx = TreeIndex(nb);
    TreeChunk* t = m_treeBins[idx];
    if (t != nullptr) {
        size_t sizebits = nb << LeftShiftForTreeIndex(idx);
        TreeChunk* rst = nullptr; // deepest untaken right subtree
        for (;;) {
            size_t trem = ChunkSize(reinterpret_cast<Chunk*>(t)) - nb;
            if (trem < rsize) {
                v = t;
                if ((rsize = trem) == 0)
                    break;
            }
            TreeChunk* rt = t->child[1];
            t = t->child[(sizebits >> (sizeof(size_t) * 8 - 1)) & 1];
            if (rt != nullptr && rt != t)
                rst = rt;
            if (t == nullptr) {
                t = rst;
                break;
            }
            sizebits <<= 1;
        }
    }
    if (t == nullptr && v == nullptr) {
        uint32_t leftbits = LeftBits(IndexToBit(idx)) & m_treeMap;
        if (leftbits != 0)
            t = m_treeBins[BitToIndex(LeastBit(leftbits))];
    }
    while (t != nullptr) {
        size_t trem = ChunkSize(reinterpret_cast<Chunk*>(t)) - nb;
        if (trem < rsize) {
            rsize = trem;
            v = t;
        }
        t = LeftmostChild(t);
    }
    if (v == nullptr || rsize >= m_dvSize - nb)
        return nullptr;
    Chunk* vc = reinterpret_cast<Chunk*>(v);
    Chunk* r = ChunkPlus(vc, nb);
    UnlinkLargeChunk(v);
    if (rsize < kMinChunkSize) {
        SetInuseAndPinuse(vc, rsize + nb);
    } else {
        SetSizeAndPinuseOfInuseChunk(vc, nb);
        SetSizeAndPinuseOfFreeChunk(r, rsize);
        InsertChunk(r, rsize);
    }
    return ChunkToMem(vc);
}

KV_HEAP_INTERNAL void* DLHeap283::TreeMallocSmall(size_t nb) {
    uint32_t i = BitToIndex(LeastBit(m_treeMap));
    TreeChunk* t = m_treeBins[i];
    TreeChunk* v = t;
    size_t rsize = ChunkSize(reinterpret_cast<Chunk*>(t)) - nb;
    while ((t = LeftmostChild(t)) != nullptr) {
        size_t trem = ChunkSize(reinterpret_cast<Chunk*>(t)) - nb;
        if (trem < rsize) {
            rsize = trem;
            v = t;
        }
    }
    Chunk* vc = reinterpret_cast<Chunk*>(v);
    Chunk* r = ChunkPlus(vc, nb);
    UnlinkLargeChunk(v);
    if (rsize < kMinChunkSize) {
        SetInuseAndPinuse(vc, rsize + nb);
    } else {
        SetSizeAndPinuseOfInuseChunk(vc, nb);
        SetSizeAndPinuseOfFreeChunk(r, rsize);
        ReplaceDesignatedVictim(r, rsize);
    }
    return ChunkToMem(vc);
}

// ---------------------------------------------------------------------------
// malloc / free

KV_HEAP_INTERNAL void* DLHeap283::InternalMalloc(size_t bytes) {
    size_t nb;
    if (bytes <= kMaxSmallRequest) {
        nb = RequestToSize(bytes);
        uint32_t idx = SmallIndex(nb);
        uint32_t smallbits = m_smallMap >> idx;
        if ((smallbits & 0x3) != 0) { // exact fit or the next bin up
            idx += ~smallbits & 1;
            Chunk* b = &m_smallBins[idx];
            Chunk* p = b->fd;
            UnlinkFirstSmallChunk(b, p, idx);
            SetInuseAndPinuse(p, SmallIndexToSize(idx));
            return ChunkToMem(p);
        }
        if (nb > m_dvSize) {
            if (smallbits != 0) { // the next non-empty small bin
                uint32_t leftbits = (smallbits << idx) & LeftBits(IndexToBit(idx));
                uint32_t i = BitToIndex(LeastBit(leftbits));
                Chunk* b = &m_smallBins[i];
                Chunk* p = b->fd;
                UnlinkFirstSmallChunk(b, p, i);
                size_t rsize = SmallIndexToSize(i) - nb;
                if (rsize < kMinChunkSize) {
                    SetInuseAndPinuse(p, SmallIndexToSize(i));
                } else {
                    SetSizeAndPinuseOfInuseChunk(p, nb);
                    Chunk* r = ChunkPlus(p, nb);
                    SetSizeAndPinuseOfFreeChunk(r, rsize);
                    ReplaceDesignatedVictim(r, rsize);
                }
                return ChunkToMem(p);
            }
            if (m_treeMap != 0) {
                if (void* mem = TreeMallocSmall(nb))
                    return mem;
            }
        }
    } else if (bytes >= kMaxRequest) {
        return nullptr;
    } else {
        nb = PadRequest(bytes);
        if (m_treeMap != 0) {
            if (void* mem = TreeMallocLarge(nb))
                return mem;
        }
    }

    if (nb <= m_dvSize) {
        size_t rsize = m_dvSize - nb;
        Chunk* p = m_dv;
        if (rsize >= kMinChunkSize) {
            Chunk* r = m_dv = ChunkPlus(p, nb);
            m_dvSize = rsize;
            SetSizeAndPinuseOfFreeChunk(r, rsize);
            SetSizeAndPinuseOfInuseChunk(p, nb);
        } else {
            size_t dvs = m_dvSize;
            m_dvSize = 0;
            m_dv = nullptr;
            SetInuseAndPinuse(p, dvs);
        }
        return ChunkToMem(p);
    }
    if (nb < m_topSize) {
        size_t rsize = m_topSize -= nb;
        Chunk* p = m_top;
        Chunk* r = m_top = ChunkPlus(p, nb);
        r->head = rsize | kPinuse;
        SetSizeAndPinuseOfInuseChunk(p, nb);
        return ChunkToMem(p);
    }
    return SysAlloc(nb);
}

KV_HEAP_INTERNAL void DLHeap283::InternalFree(void* mem) {
    Chunk* p = MemToChunk(mem);
    if (!Cinuse(p) || reinterpret_cast<char*>(p) < m_leastAddress)
        HeapGlue::Corrupted(this, mem);
    size_t psize = ChunkSize(p);
    Chunk* next = ChunkPlus(p, psize);
    if (!Pinuse(p)) {
        size_t prevsize = p->prevFoot;
        if ((prevsize & kIsMmapped) != 0) {
            prevsize &= ~kIsMmapped;
            psize += prevsize + kMmapFootPad;
            char* base = reinterpret_cast<char*>(p) - prevsize;
            if (SysRelease(base, psize))
                m_footprint -= psize;
            return;
        }
        Chunk* prev = ChunkMinus(p, prevsize);
        psize += prevsize;
        p = prev;
        if (p != m_dv) {
            UnlinkChunk(p, prevsize);
        } else if ((next->head & kInuse) == kInuse) {
            m_dvSize = psize;
            SetFreeWithPinuse(p, psize, next);
            if (TryReleaseSegment(p, psize)) {
                m_dv = nullptr;
                m_dvSize = 0;
            }
            return;
        }
    }
    if (!Cinuse(next)) {
        if (next == m_top) {
            size_t tsize = m_topSize += psize;
            m_top = p;
            p->head = tsize | kPinuse;
            if (p == m_dv) {
                m_dv = nullptr;
                m_dvSize = 0;
            }
            if (tsize > m_trimCheck)
                SysTrim(0);
            return;
        }
        if (next == m_dv) {
            size_t dsize = m_dvSize += psize;
            m_dv = p;
            SetSizeAndPinuseOfFreeChunk(p, dsize);
            if (TryReleaseSegment(p, dsize)) {
                m_dv = nullptr;
                m_dvSize = 0;
            }
            return;
        }
        size_t nsize = ChunkSize(next);
        psize += nsize;
        UnlinkChunk(next, nsize);
        SetSizeAndPinuseOfFreeChunk(p, psize);
        if (p == m_dv) {
            m_dvSize = psize;
            if (TryReleaseSegment(p, psize)) {
                m_dv = nullptr;
                m_dvSize = 0;
            }
            return;
        }
    } else {
        SetFreeWithPinuse(p, psize, next);
    }
    if (!TryReleaseSegment(p, psize))
        InsertChunk(p, psize);
}

KV_HEAP_INTERNAL void* DLHeap283::InternalMemalign(size_t alignment, size_t bytes) {
    if (alignment <= kAlignment)
        return InternalMalloc(bytes);
    if (alignment < kMinChunkSize)
        alignment = kMinChunkSize;
    if ((alignment & (alignment - 1)) != 0) {
        size_t a = kAlignment << 1;
        while (a < alignment)
            a <<= 1;
        alignment = a;
    }
    if (bytes >= kMaxRequest - alignment)
        return nullptr;
    size_t nb = RequestToSize(bytes);
    size_t req = nb + alignment + kMinChunkSize - kChunkOverhead;
    char* mem = static_cast<char*>(InternalMalloc(req));
    if (mem == nullptr)
        return nullptr;
    Chunk* p = MemToChunk(mem);
    if ((reinterpret_cast<uintptr_t>(mem) % alignment) != 0) {
        // Find an aligned spot inside the chunk; the leader must be a whole chunk.
        char* br = reinterpret_cast<char*>(MemToChunk(reinterpret_cast<void*>(
            (reinterpret_cast<uintptr_t>(mem) + alignment - 1) & (0 - alignment))));
        char* pos = size_t(br - reinterpret_cast<char*>(p)) >= kMinChunkSize ? br : br + alignment;
        Chunk* newp = reinterpret_cast<Chunk*>(pos);
        size_t leadsize = size_t(pos - reinterpret_cast<char*>(p));
        size_t newsize = ChunkSize(p) - leadsize;
        if (IsMmapped(p)) {
            newp->prevFoot = p->prevFoot + leadsize;
            newp->head = newsize | kCinuse;
        } else {
            SetInuse(newp, newsize);
            SetInuse(p, leadsize);
            InternalFree(ChunkToMem(p));
        }
        p = newp;
    }
    if (!IsMmapped(p)) {
        size_t size = ChunkSize(p);
        if (size > nb + kMinChunkSize) {
            size_t remainder = size - nb;
            Chunk* r = ChunkPlus(p, nb);
            SetInuse(p, nb);
            SetInuse(r, remainder);
            HeapGlue::Poison(reinterpret_cast<char*>(r) + kSizeT, remainder);
            InternalFree(ChunkToMem(r));
        }
    }
    return ChunkToMem(p);
}

// Grows or shrinks a chunk without moving it; null when that is not possible.
KV_HEAP_INTERNAL DLHeap283::Chunk* DLHeap283::ResizeInPlace(Chunk* p, size_t nb) {
    size_t oldsize = ChunkSize(p);
    if (IsMmapped(p)) {
        // Without remapping a mapped chunk only stays when it wastes little.
        if (oldsize >= nb + kSizeT && (oldsize - nb) <= (m_granularity << 1))
            return p;
        return nullptr;
    }
    Chunk* next = ChunkPlus(p, oldsize);
    if (oldsize >= nb) {
        size_t rsize = oldsize - nb;
        if (rsize >= kMinChunkSize) {
            Chunk* r = ChunkPlus(p, nb);
            SetInuse(p, nb);
            SetInuse(r, rsize);
            HeapGlue::Poison(reinterpret_cast<char*>(r) + kSizeT, rsize);
            InternalFree(ChunkToMem(r));
        }
        return p;
    }
    if (next == m_top && oldsize + m_topSize > nb) {
        size_t newsize = oldsize + m_topSize;
        size_t newtopsize = newsize - nb;
        Chunk* newtop = ChunkPlus(p, nb);
        SetInuse(p, nb);
        newtop->head = newtopsize | kPinuse;
        m_top = newtop;
        m_topSize = newtopsize;
        return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// System memory

KV_HEAP_INTERNAL void* DLHeap283::MapChunk(size_t nb) {
    size_t mmsize = (nb + 6 * kSizeT + kAlignMask + m_granularity - 1) & ~(m_granularity - 1);
    if (mmsize <= nb)
        return nullptr; // wrapped
    char* mm = SysMap(mmsize, kReserve | kCommit | kTopDown);
    if (mm == nullptr) {
        ReleaseUnusedSegments();
        mm = SysMap(mmsize, kReserve | kCommit | kTopDown);
        if (mm == nullptr)
            return nullptr;
    }
    size_t offset = AlignOffset(mm + 2 * kSizeT);
    size_t psize = mmsize - offset - kMmapFootPad;
    Chunk* p = reinterpret_cast<Chunk*>(mm + offset);
    p->prevFoot = offset | kIsMmapped;
    p->head = psize | kCinuse;
    ChunkPlus(p, psize)->head = kFencepostHead;
    ChunkPlus(p, psize + kSizeT)->head = 0;
    if (m_leastAddress == nullptr || mm < m_leastAddress)
        m_leastAddress = mm;
    if ((m_footprint += mmsize) > m_maxFootprint)
        m_maxFootprint = m_footprint;
    return ChunkToMem(p);
}

KV_HEAP_INTERNAL DLHeap283::Segment* DLHeap283::SegmentHolding(char* address) {
    for (Segment* sp = m_segments; sp != nullptr; sp = sp->next) {
        if (SegmentHolds(sp, address))
            return sp;
    }
    return nullptr;
}

// Carves nb bytes from a range that was merged in front of an existing segment;
// the rest joins the segment's old first chunk.
KV_HEAP_INTERNAL void* DLHeap283::PrependAlloc(char* newbase, char* oldbase, size_t nb) {
    Chunk* p = AlignAsChunk(newbase);
    Chunk* oldfirst = AlignAsChunk(oldbase);
    size_t psize = size_t(reinterpret_cast<char*>(oldfirst) - reinterpret_cast<char*>(p));
    Chunk* q = ChunkPlus(p, nb);
    size_t qsize = psize - nb;
    SetSizeAndPinuseOfInuseChunk(p, nb);
    if (oldfirst == m_top) {
        size_t tsize = m_topSize += qsize;
        m_top = q;
        q->head = tsize | kPinuse;
    } else if (oldfirst == m_dv) {
        size_t dsize = m_dvSize += qsize;
        m_dv = q;
        SetSizeAndPinuseOfFreeChunk(q, dsize);
    } else {
        if (!Cinuse(oldfirst)) {
            size_t nsize = ChunkSize(oldfirst);
            UnlinkChunk(oldfirst, nsize);
            oldfirst = ChunkPlus(oldfirst, nsize);
            qsize += nsize;
        }
        SetFreeWithPinuse(q, qsize, oldfirst);
        InsertChunk(q, qsize);
    }
    return ChunkToMem(p);
}

// Makes a fresh range the new top segment; what was left of the old top is binned
// and fenced so that it never coalesces past its segment's end.
KV_HEAP_INTERNAL void DLHeap283::AddSegment(char* tbase, size_t tsize) {
    Segment* ss = NewSegmentRecord();
    if (ss == nullptr) {
        // Without a record the range cannot be tracked: give it back.
        SysRelease(tbase, tsize);
        m_footprint -= tsize;
        return;
    }
    Chunk* oldtop = m_top;
    size_t oldtopsize = m_topSize;
    Segment* oldseg = SegmentHolding(reinterpret_cast<char*>(oldtop));
    char* oldend = oldseg->base + oldseg->size;

    ss->base = tbase;
    ss->size = tsize;
    ss->flags = kSegmentMapped;
    ss->next = m_segments;
    m_segments = ss;
    InitTop(reinterpret_cast<Chunk*>(tbase), tsize - kTopFootSize);

    if (oldtopsize >= kMinChunkSize) {
        Chunk* fence = ChunkMinus(oldend, kTopFootSize);
        fence->head = kTopFootSize | kCinuse; // previous (the old top) is free
        SetFreeWithPinuse(oldtop, oldtopsize, fence);
        InsertChunk(oldtop, oldtopsize);
    } else {
        // Too small to be a free chunk: the fence starts where the old top was.
        oldtop->head = size_t(oldend - reinterpret_cast<char*>(oldtop)) | kInuse;
    }
}

KV_HEAP_INTERNAL void* DLHeap283::SysAlloc(size_t nb) {
    if ((m_flags & kUseMmap) != 0 && nb >= m_mmapThreshold) {
        if (void* mem = MapChunk(nb))
            return mem;
    }
    size_t asize = (nb + kTopFootSize + 1 + m_granularity - 1) & ~(m_granularity - 1);
    if (asize <= nb)
        return nullptr;
    // The first record is taken before the first range, so the record's own page
    // never lands between two ranges that could have merged.
    Segment* ss = m_top == nullptr ? NewSegmentRecord() : nullptr;
    if (m_top == nullptr && ss == nullptr)
        return nullptr;
    char* tbase = SysMap(asize, kReserve | kCommit);
    if (tbase == nullptr) {
        if (ss != nullptr)
            FreeSegmentRecord(ss);
        return nullptr;
    }
    if ((m_footprint += asize) > m_maxFootprint)
        m_maxFootprint = m_footprint;

    if (m_top == nullptr) {
        ss->base = tbase;
        ss->size = asize;
        ss->flags = kSegmentMapped;
        ss->next = nullptr;
        m_segments = ss;
        if (m_leastAddress == nullptr || tbase < m_leastAddress)
            m_leastAddress = tbase;
        InitTop(reinterpret_cast<Chunk*>(tbase), asize - kTopFootSize);
    } else {
        // A range that starts where the top's segment ends extends that segment.
        Segment* sp = m_segments;
        while (sp != nullptr && tbase != sp->base + sp->size)
            sp = sp->next;
        if (sp != nullptr && (sp->flags & kSegmentExtern) == 0 && SegmentHolds(sp, m_top)) {
            sp->size += asize;
            InitTop(m_top, m_topSize + asize);
        } else {
            if (tbase < m_leastAddress)
                m_leastAddress = tbase;
            sp = m_segments;
            while (sp != nullptr && sp->base != tbase + asize)
                sp = sp->next;
            if (sp != nullptr && (sp->flags & kSegmentExtern) == 0) {
                // A range that ends where a segment begins is merged in front of it.
                char* oldbase = sp->base;
                sp->base = tbase;
                sp->size += asize;
                return PrependAlloc(tbase, oldbase, nb);
            }
            AddSegment(tbase, asize);
        }
    }
    if (nb < m_topSize) {
        size_t rsize = m_topSize -= nb;
        Chunk* p = m_top;
        Chunk* r = m_top = ChunkPlus(p, nb);
        r->head = rsize | kPinuse;
        SetSizeAndPinuseOfInuseChunk(p, nb);
        return ChunkToMem(p);
    }
    return nullptr;
}

// A free chunk that covers a whole segment other than the top's one returns the
// segment to the system. On failure the record moves behind the first segment so
// later scans meet it early, and the caller bins the chunk.
KV_HEAP_INTERNAL bool DLHeap283::TryReleaseSegment(Chunk* p, size_t psize) {
    // The threshold applies to the segment: a chunk never covers its segment's foot.
    if (psize + kTopFootSize + kMinChunkSize <= m_segmentReleaseThreshold || m_segments == nullptr ||
        m_segments->next == nullptr)
        return false;
    Segment* pred = m_segments;
    Segment* sp = m_segments->next;
    while (sp != nullptr && !SegmentHolds(sp, p)) {
        pred = sp;
        sp = sp->next;
    }
    if (sp == nullptr || (sp->flags & kSegmentMapped) == 0 || (sp->flags & kSegmentExtern) != 0 ||
        sp->size < m_segmentReleaseThreshold)
        return false;
    if (p != AlignAsChunk(sp->base) ||
        reinterpret_cast<char*>(p) + psize + kTopFootSize + kMinChunkSize <= sp->base + sp->size)
        return false;
    pred->next = sp->next;
    if (ReleaseSegmentPages(sp)) {
        m_footprint -= sp->size;
        FreeSegmentRecord(sp);
        return true;
    }
    sp->next = m_segments->next;
    m_segments->next = sp;
    return false;
}

KV_HEAP_INTERNAL bool DLHeap283::ReleaseSegmentPages(Segment* sp) {
    HeapGlue::Unpoison(sp->base, sp->size);
    return SysRelease(sp->base, sp->size);
}

KV_HEAP_INTERNAL size_t DLHeap283::ReleaseUnusedSegments() {
    size_t released = 0;
    if (m_segments == nullptr)
        return 0;
    Segment* pred = m_segments;
    Segment* sp = pred->next;
    while (sp != nullptr) {
        Segment* next = sp->next;
        if ((sp->flags & kSegmentMapped) != 0 && (sp->flags & kSegmentExtern) == 0) {
            Chunk* p = AlignAsChunk(sp->base);
            size_t psize = ChunkSize(p);
            if (!Cinuse(p) &&
                reinterpret_cast<char*>(p) + psize + kTopFootSize + kMinChunkSize > sp->base + sp->size) {
                if (p == m_dv) {
                    m_dv = nullptr;
                    m_dvSize = 0;
                } else {
                    UnlinkChunk(p, psize);
                }
                size_t size = sp->size;
                if (ReleaseSegmentPages(sp)) {
                    released += size;
                    m_footprint -= size;
                    pred->next = next;
                    FreeSegmentRecord(sp);
                    sp = pred;
                } else {
                    InsertChunk(p, psize);
                }
            }
        }
        pred = sp;
        sp = next;
    }
    return released;
}

// Gives back whole reservations at the end of the top's segment when the top
// spans them, then every empty segment.
KV_HEAP_INTERNAL size_t DLHeap283::SysTrim(size_t pad) {
    size_t released = 0;
    if (m_top == nullptr || pad >= kMaxRequest)
        return 0;
    pad += kTopFootSize;
    if (m_topSize > pad) {
        Segment* sp = SegmentHolding(reinterpret_cast<char*>(m_top));
        if (sp != nullptr && (sp->flags & kSegmentMapped) != 0 && (sp->flags & kSegmentExtern) == 0) {
            char* keep = reinterpret_cast<char*>(m_top) + pad + kMinChunkSize;
            for (;;) {
                char* end = sp->base + sp->size;
                char* runStart = HeapGlue::RunStart(this, end - 1);
                if (runStart == nullptr || runStart <= sp->base || runStart < keep)
                    break;
                size_t extra = size_t(end - runStart);
                HeapGlue::Unpoison(runStart, extra);
                if (!SysRelease(runStart, extra))
                    break;
                sp->size -= extra;
                m_footprint -= extra;
                released += extra;
            }
            if (released != 0)
                InitTop(m_top, m_topSize - released);
        }
    }
    released += ReleaseUnusedSegments();
    if (released == 0 && m_topSize > m_trimCheck)
        m_trimCheck = ~size_t(0);
    return released;
}

KV_HEAP_INTERNAL char* DLHeap283::SysMap(size_t size, uint32_t flags) {
    return static_cast<char*>(AllocatePages(nullptr, size, flags));
}

KV_HEAP_INTERNAL bool DLHeap283::SysRelease(char* base, size_t size) {
    return HeapGlue::ReleaseRuns(this, base, size);
}

DLHeap283::Segment* DLHeap283::NewSegmentRecord() {
    return static_cast<Segment*>(m_records.Allocate(sizeof(Segment)));
}

void DLHeap283::FreeSegmentRecord(Segment* sp) {
    m_records.Free(sp);
}

// ---------------------------------------------------------------------------
// Allocator operations

KV_HEAP_INTERNAL void* DLHeap283::Allocate(size_t size) {
    void* mem;
    {
        ScopedLock guard(&m_lock);
        mem = InternalMalloc(size);
        if (mem != nullptr)
            HeapGlue::MarkBlock(mem, ChunkSize(MemToChunk(mem)) - OverheadFor(MemToChunk(mem)));
    }
    return mem;
}

KV_HEAP_INTERNAL void* DLHeap283::AllocateAligned(size_t size, size_t alignment) {
    ScopedLock guard(&m_lock);
    void* mem = InternalMemalign(alignment, size);
    if (mem != nullptr)
        HeapGlue::MarkBlock(mem, ChunkSize(MemToChunk(mem)) - OverheadFor(MemToChunk(mem)));
    return mem;
}

KV_HEAP_INTERNAL void DLHeap283::Free(void* pointer) {
    if (pointer == nullptr)
        return;
    if (HeapGlue::IsFreed(pointer))
        HeapGlue::Corrupted(this, pointer);
    ScopedLock guard(&m_lock);
    Chunk* p = MemToChunk(pointer);
    if (!IsMmapped(p) && Cinuse(p))
        HeapGlue::Poison(reinterpret_cast<char*>(p) + kSizeT, ChunkSize(p));
    InternalFree(pointer);
}

KV_HEAP_INTERNAL void* DLHeap283::ReallocateLocked(void* pointer, size_t size, size_t alignment) {
    if (HeapGlue::IsFreed(pointer))
        HeapGlue::Corrupted(this, pointer);
    if (size >= kMaxRequest)
        return nullptr;
    Chunk* oldp = MemToChunk(pointer);
    if (!Cinuse(oldp))
        HeapGlue::Corrupted(this, pointer);
    size_t oldUsable = ChunkSize(oldp) - OverheadFor(oldp);
    size_t nb = RequestToSize(size);
    bool aligned = alignment <= kAlignment || (reinterpret_cast<uintptr_t>(pointer) & (alignment - 1)) == 0;
    if (aligned) {
        if (Chunk* p = ResizeInPlace(oldp, nb)) {
            HeapGlue::MarkBlock(pointer, ChunkSize(p) - OverheadFor(p));
            return pointer;
        }
    }
    void* mem = alignment <= kAlignment ? InternalMalloc(size) : InternalMemalign(alignment, size);
    if (mem == nullptr)
        return nullptr;
    Chunk* np = MemToChunk(mem);
    HeapGlue::MarkBlock(mem, ChunkSize(np) - OverheadFor(np));
    std::memcpy(mem, pointer, oldUsable < size ? oldUsable : size);
    if (!IsMmapped(oldp))
        HeapGlue::Poison(reinterpret_cast<char*>(oldp) + kSizeT, ChunkSize(oldp));
    InternalFree(pointer);
    return mem;
}

void* DLHeap283::Reallocate(void* pointer, size_t size) {
    if (pointer == nullptr)
        return Allocate(size);
    if (size == 0) {
        Free(pointer);
        return nullptr;
    }
    ScopedLock guard(&m_lock);
    return ReallocateLocked(pointer, size, kAlignment);
}

void* DLHeap283::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    if (pointer == nullptr)
        return AllocateAligned(size, alignment);
    if (size == 0) {
        Free(pointer);
        return nullptr;
    }
    ScopedLock guard(&m_lock);
    return ReallocateLocked(pointer, size, alignment);
}

size_t DLHeap283::GetMaxBlockSize() const {
    return ApplicationAddressRange();
}

KV_HEAP_INTERNAL size_t DLHeap283::GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const {
    if (header != nullptr)
        *header = 0;
    if (trailer != nullptr)
        *trailer = 0;
    if (pointer == nullptr)
        return 0;
    ScopedLock guard(&m_lock);
    const Chunk* p = MemToChunk(const_cast<void*>(pointer));
    if (!Cinuse(p))
        return 0;
    if (header != nullptr)
        *header = OverheadFor(p);
    return ChunkSize(p);
}

size_t DLHeap283::GetAlignment() const { return kAlignment; }
const char* DLHeap283::GetName() const { return "Kestle DL Malloc"; }
const char* DLHeap283::GetVersion() const { return "2.83"; }
size_t DLHeap283::GetChunkOverhead() const { return kChunkOverhead; }
size_t DLHeap283::GetChunkAlignment() const { return kAlignment; }

void DLHeap283::Trim() {
    ScopedLock guard(&m_lock);
    SysTrim(0);
}

uint32_t DLHeap283::Extension(uintptr_t) { return 0; }

uint32_t DLHeap283::ReleaseUnused(uintptr_t) {
    ScopedLock guard(&m_lock);
    ReleaseUnusedSegments();
    return 0;
}

void DLHeap283::SetTrimOnFree(bool flag) {
    ScopedLock guard(&m_lock);
    if (flag) {
        m_trimThreshold = m_granularity;
        m_trimCheck = m_granularity;
        m_segmentReleaseThreshold = m_granularity;
    } else {
        m_segmentReleaseThreshold = kNeverRelease;
    }
}

size_t DLHeap283::Footprint() {
    ScopedLock guard(&m_lock);
    return m_footprint;
}

size_t DLHeap283::MaxFootprint() {
    ScopedLock guard(&m_lock);
    return m_maxFootprint;
}

size_t DLHeap283::SegmentCount() {
    ScopedLock guard(&m_lock);
    size_t n = 0;
    for (Segment* sp = m_segments; sp != nullptr; sp = sp->next)
        ++n;
    return n;
}

} // namespace Kestle
