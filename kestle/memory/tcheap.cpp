#include "kestle/memory/tcheap.h"

#include "kestle/memory/asanpoison.h"
#include "kestle/memory/allocatormap.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/pagesource.h"
#include "kestle/memory/systempagesource.h"
#include "kestle/thread/errorcodes.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/threadcontext.h"

#include <cstring>
#include <new>

namespace Kestle {

namespace {

constexpr uint32_t kFlagFree = 1u;
constexpr uint32_t kClassShift = 1;
constexpr uint32_t kClassMask = 0xFFu << kClassShift;
constexpr uint32_t kCountShift = 9;
constexpr uint32_t kCountMask = 0x1FFFFFu << kCountShift;

constexpr size_t RoundUpSize(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

int FloorLog2(size_t n) {
    int log = 0;
    while (n >>= 1)
        ++log;
    return log;
}

} // namespace

// A run of pages. Flags: bit 0 on a page-heap free list, bits 1-8 the size class
// (0 for a large span), bits 9-29 the objects handed out.
struct TCHeap::Span {
    uintptr_t start;  // first page number
    size_t length;    // pages
    Span* next;
    Span* previous;
    void* objects;    // free objects of a small-object span
    // Written only by the span's owner (the page heap while the span is free or being
    // handed out, its central list while it holds objects); the page heap reads the
    // word of a neighbour it does not own, hence the atomic.
    std::atomic<uint32_t> flags;

    uint32_t Flags() const { return flags.load(std::memory_order_relaxed); }
    void SetFlags(uint32_t value) { flags.store(value, std::memory_order_relaxed); }
    bool IsFree() const { return Flags() & kFlagFree; }
    void SetFree(bool free) { SetFlags(free ? (Flags() | kFlagFree) : (Flags() & ~kFlagFree)); }
    uint32_t SizeClass() const { return (Flags() & kClassMask) >> kClassShift; }
    void SetSizeClass(uint32_t c) { SetFlags((Flags() & ~kClassMask) | (c << kClassShift)); }
    uint32_t HandedOut() const { return (Flags() & kCountMask) >> kCountShift; }
    void SetHandedOut(uint32_t n) { SetFlags((Flags() & ~kCountMask) | ((n << kCountShift) & kCountMask)); }
    char* Address() const { return reinterpret_cast<char*>(start << kPageShift); }
    size_t Bytes() const { return length << kPageShift; }

    // Circular lists with a head record.
    void MakeEmptyList() { next = previous = this; }
    bool IsEmptyList() const { return next == this; }
    void Unlink() {
        previous->next = next;
        next->previous = previous;
        next = previous = nullptr;
    }
    void InsertAfter(Span* s) {
        s->next = next;
        s->previous = this;
        next->previous = s;
        next = s;
    }
};

struct TCHeap::ThreadCache {
    struct List {
        void* head;
        uint16_t length;
        uint16_t lowWater;
    };
    size_t size;
    uint32_t threadId;
    List lists[kClassSlots];
    TCHeap* heap;
    ThreadCache* next;
    ThreadCache* previous;
};

struct TCHeap::CentralList {
    CriticalSection lock{4096};
    Span nonEmpty;
    Span empty;
    uint32_t freeObjects = 0;

    CentralList() {
        nonEmpty.MakeEmptyList();
        empty.MakeEmptyList();
    }
};

// Page number -> span over 35-bit page numbers (47-bit addresses): a root of 2048
// entries, middle nodes and leaves of 4096. Written under the page-heap lock, read
// without it: every entry is an atomic, nodes are never taken away before the heap.
class TCHeap::PageMap {
public:
    static constexpr uint32_t kBits = 35;
    static constexpr uint32_t kLeafBits = 12;
    static constexpr uint32_t kMiddleBits = 12;
    static constexpr uint32_t kRootBits = kBits - kLeafBits - kMiddleBits;

    struct Leaf {
        std::atomic<Span*> spans[size_t(1) << kLeafBits];
    };
    struct Middle {
        std::atomic<Leaf*> leaves[size_t(1) << kMiddleBits];
    };

    Span* Get(uintptr_t page) const {
        if (page >> kBits)
            return nullptr;
        Middle* m = m_root[page >> (kLeafBits + kMiddleBits)].load(std::memory_order_acquire);
        if (!m)
            return nullptr;
        Leaf* l = m->leaves[(page >> kLeafBits) & ((1u << kMiddleBits) - 1)].load(std::memory_order_acquire);
        if (!l)
            return nullptr;
        return l->spans[page & ((1u << kLeafBits) - 1)].load(std::memory_order_acquire);
    }
    // The nodes for the page exist (Ensure succeeded).
    void Set(uintptr_t page, Span* span) {
        Middle* m = m_root[page >> (kLeafBits + kMiddleBits)].load(std::memory_order_relaxed);
        Leaf* l = m->leaves[(page >> kLeafBits) & ((1u << kMiddleBits) - 1)].load(std::memory_order_relaxed);
        l->spans[page & ((1u << kLeafBits) - 1)].store(span, std::memory_order_release);
    }
    // Makes nodes for pages [start, start + count); nodes come from the heap's own
    // pages (zeroed by the system).
    bool Ensure(TCHeap* heap, uintptr_t start, size_t count) {
        const uintptr_t end = start + count;
        if (end > (uintptr_t(1) << kBits) || end < start)
            return false;
        for (uintptr_t page = start; page < end;) {
            std::atomic<Middle*>& rootEntry = m_root[page >> (kLeafBits + kMiddleBits)];
            Middle* m = rootEntry.load(std::memory_order_relaxed);
            if (!m) {
                m = static_cast<Middle*>(heap->AllocatePages(nullptr, sizeof(Middle), PageSource::kReserve | PageSource::kCommit));
                if (!m)
                    return false;
                rootEntry.store(m, std::memory_order_release);
            }
            std::atomic<Leaf*>& middleEntry = m->leaves[(page >> kLeafBits) & ((1u << kMiddleBits) - 1)];
            if (!middleEntry.load(std::memory_order_relaxed)) {
                auto* l = static_cast<Leaf*>(heap->AllocatePages(nullptr, sizeof(Leaf), PageSource::kReserve | PageSource::kCommit));
                if (!l)
                    return false;
                middleEntry.store(l, std::memory_order_release);
            }
            page = ((page >> kLeafBits) + 1) << kLeafBits;
        }
        return true;
    }

private:
    std::atomic<Middle*> m_root[size_t(1) << kRootBits];
};

// ---------------------------------------------------------------------------
// Construction

TCHeap::TCHeap(PageSource* pageSource)
    : HeapBase(pageSource ? pageSource : GetSystemPageSource()),
      m_pageHeapLock(4096),
      m_spanPool(sizeof(Span), alignof(Span), GetPageSource()),
      m_cachePool(sizeof(ThreadCache), alignof(ThreadCache), GetPageSource()) {
    RegisterWithMap();
    const size_t headBytes = RoundUpSize((kExactLists + 1) * sizeof(Span), kPageSize);
    const size_t centralBytes = RoundUpSize(kClassSlots * sizeof(CentralList), kPageSize);
    const size_t mapBytes = RoundUpSize(sizeof(PageMap), kPageSize);
    auto* heads = static_cast<Span*>(AllocatePages(nullptr, headBytes, PageSource::kReserve | PageSource::kCommit));
    void* central = AllocatePages(nullptr, centralBytes, PageSource::kReserve | PageSource::kCommit);
    void* map = AllocatePages(nullptr, mapBytes, PageSource::kReserve | PageSource::kCommit);
    if (!heads || !central || !map) {
        SetErrorCode(ErrorCode::OutOfMemory);
        return;
    }
    for (uint32_t i = 0; i <= kExactLists; ++i)
        new (&heads[i]) Span();
    for (uint32_t i = 0; i <= kExactLists; ++i)
        heads[i].MakeEmptyList();
    m_pageMap = new (map) PageMap();
    BuildSizeClasses();
    m_central = static_cast<CentralList*>(central);
    for (uint32_t i = 0; i < kClassSlots; ++i)
        new (&m_central[i]) CentralList();
    m_exact = heads;
    m_long = &heads[kExactLists];
    if (ThreadContextRegistry* registry = GetThreadContextRegistry()) {
        m_slot = registry->AllocateSlot();
        if (m_slot >= 0 && !registry->AddListener(kThreadDetached, OnThreadEvent, this)) {
            registry->FreeSlot(m_slot);
            m_slot = -1;
        }
        if (m_slot >= 0)
            m_registry = registry;
    }
}

TCHeap::~TCHeap() {
    if (m_registry) {
        m_registry->RemoveListener(kThreadDetached, this);
        m_registry->FreeSlot(m_slot);
    }
    BeginDestruction();
    {
        ScopedLock hold(&m_pageHeapLock);
        if (m_central) {
            for (uint32_t i = 0; i < kClassSlots; ++i)
                m_central[i].~CentralList();
        }
        // Unpoisoned first: the pages go back to the system and may come back to anyone.
        for (uint32_t i = 0; m_exact && i <= kExactLists; ++i) {
            for (Span* s = m_exact[i].next; s != &m_exact[i]; s = s->next)
                KESTLE_UNPOISON(s->Address(), s->Bytes());
        }
        ReleaseAllPages();
        ForgetRegions();
    }
    UnregisterFromMap();
}

void TCHeap::BuildSizeClasses() {
    // Sizes from 16 by a step of 16 that doubles at every power of two from 128 on,
    // up to a step of 256.
    uint32_t c = 1;
    size_t step = 16;
    int lastLog = -1;
    for (size_t size = 16; size <= kMaxSmallSize; size += step) {
        const int log = FloorLog2(size);
        if (log > lastLog) {
            if (log >= 7 && step < 256 && lastLog >= 0)
                step *= 2;
            lastLog = log;
            if (size % step) {
                // Never happens with these rules; kept so a class never loses alignment.
                size = RoundUpSize(size, step);
            }
        }
        size_t pages = kPageSize;
        while ((pages % size) > (pages >> 3))
            pages += kPageSize;
        m_classSize[c] = size;
        m_classPages[c] = pages >> kPageShift;
        ++c;
    }
    m_classCount = c - 1;
    uint32_t sizeClass = 1;
    for (size_t i = 0; i <= kMaxSmallSize / 16; ++i) {
        const size_t size = i * 16;
        while (m_classSize[sizeClass] < size)
            ++sizeClass;
        m_classOf[i] = static_cast<uint8_t>(sizeClass);
    }
}

uint32_t TCHeap::SizeClass(size_t size) const {
    if (size == 0)
        size = 1;
    return size > kMaxSmallSize ? 0 : m_classOf[(size + 15) >> 4];
}

// ---------------------------------------------------------------------------
// Page heap

TCHeap::Span* TCHeap::MakeSpan(uintptr_t startPage, size_t pages) {
    void* record = m_spanPool.Allocate(sizeof(Span));
    if (!record)
        return nullptr;
    auto* span = new (record) Span();
    span->start = startPage;
    span->length = pages;
    span->next = span->previous = nullptr;
    span->objects = nullptr;
    span->SetFlags(0);
    return span;
}

void TCHeap::DropSpanRecord(Span* span) { m_spanPool.Free(span); }

void TCHeap::RecordSpan(Span* span) {
    m_pageMap->Set(span->start, span);
    if (span->length > 1)
        m_pageMap->Set(span->start + span->length - 1, span);
}

void TCHeap::InsertFree(Span* span) {
    span->SetFree(true);
    if (span->length < kExactLists) {
        m_exact[span->length].InsertAfter(span);
        return;
    }
    Span* after = m_long;
    while (after->next != m_long && after->next->start < span->start)
        after = after->next;
    after->InsertAfter(span);
}

TCHeap::Span* TCHeap::SearchLongList(size_t pages) {
    Span* best = nullptr;
    for (Span* s = m_long->next; s != m_long; s = s->next) {
        if (s->length >= pages && (!best || s->length < best->length))
            best = s;
    }
    return best;
}

TCHeap::Span* TCHeap::Carve(Span* span, size_t pages) {
    span->Unlink();
    span->SetFree(false);
    const size_t extra = span->length - pages;
    if (extra > 0) {
        Span* rest = MakeSpan(span->start + pages, extra);
        if (!rest) {
            // Without a record the whole span is handed out.
            m_freePages -= span->length;
            return span;
        }
        RecordSpan(rest);
        InsertFree(rest);
        span->length = pages;
        RecordSpan(span);
    }
    m_freePages -= pages;
    return span;
}

TCHeap::Span* TCHeap::NewSpan(size_t pages) {
    if (pages == 0 || !m_exact)
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (size_t n = pages; n < kExactLists; ++n) {
            if (!m_exact[n].IsEmptyList())
                return Carve(m_exact[n].next, pages);
        }
        if (Span* best = SearchLongList(pages))
            return Carve(best, pages);
        if (attempt == 0 && !GrowHeap(pages))
            return nullptr;
    }
    return nullptr;
}

void TCHeap::DeleteSpan(Span* span) {
    KESTLE_POISON(span->Address(), span->Bytes());
    const size_t freed = span->length;
    span->SetSizeClass(0);
    span->SetHandedOut(0);
    span->objects = nullptr;
    if (Span* before = m_pageMap->Get(span->start - 1); before && before->IsFree()) {
        before->Unlink();
        span->start = before->start;
        span->length += before->length;
        DropSpanRecord(before);
    }
    if (Span* after = m_pageMap->Get(span->start + span->length); after && after->IsFree()) {
        after->Unlink();
        span->length += after->length;
        DropSpanRecord(after);
    }
    RecordSpan(span);
    InsertFree(span);
    m_freePages += freed;
}

TCHeap::Span* TCHeap::SplitOff(Span* span, size_t pages) {
    Span* rest = MakeSpan(span->start + pages, span->length - pages);
    if (!rest)
        return nullptr;
    span->length = pages;
    RecordSpan(span);
    RecordSpan(rest);
    return rest;
}

void* TCHeap::SystemAllocate(size_t size, size_t alignment) {
    if (alignment < 8)
        alignment = 8;
    const size_t rounded = RoundUpSize(size, alignment);
    if (rounded < size)
        return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_breakFailed) {
            void* p = MoreCore(static_cast<ptrdiff_t>(rounded));
            if (p != kMoreCoreFailure && p != nullptr && reinterpret_cast<uintptr_t>(p) % alignment == 0)
                return p;
            m_breakFailed = true;
        }
        if (!m_directFailed) {
            const size_t extra = alignment > m_pageSize ? alignment - m_pageSize : 0;
            const size_t reserve = RoundUpSize(size + extra, m_granularity);
            void* p = AllocatePages(nullptr, reserve, PageSource::kReserve | PageSource::kCommit | PageSource::kTopDown);
            if (p)
                return reinterpret_cast<void*>(RoundUpSize(reinterpret_cast<uintptr_t>(p), alignment));
            m_directFailed = true;
        }
        m_breakFailed = false;
        m_directFailed = false;
    }
    return nullptr;
}

bool TCHeap::GrowHeap(size_t pages) {
    size_t ask = pages > kGrowPages ? pages : kGrowPages;
    void* p = SystemAllocate(ask << kPageShift, kPageSize);
    if (!p && pages < ask) {
        ask = pages;
        p = SystemAllocate(ask << kPageShift, kPageSize);
    }
    if (!p)
        return false;
    m_systemTotal += uint64_t(ask) << kPageShift;
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) >> kPageShift;
    if (!m_pageMap->Ensure(this, first - 1, ask + 2))
        return false;
    Span* span = MakeSpan(first, ask);
    if (!span)
        return false;
    RecordSpan(span);
    DeleteSpan(span);
    return true;
}

TCHeap::Span* TCHeap::LargeSpan(size_t size, size_t alignment) {
    ScopedLock hold(&m_pageHeapLock);
    if (alignment <= kPageSize)
        return NewSpan((size + kPageSize - 1) >> kPageShift);
    const size_t pages = (size + alignment + kPageSize - 1) >> kPageShift;
    Span* span = NewSpan(pages);
    if (!span)
        return nullptr;
    const uintptr_t address = reinterpret_cast<uintptr_t>(span->Address());
    const size_t skip = (RoundUpSize(address, alignment) - address) >> kPageShift;
    if (skip > 0) {
        // The leading pages go back to the free lists.
        Span* rest = SplitOff(span, skip);
        DeleteSpan(span);
        if (!rest)
            return nullptr;
        span = rest;
    }
    const size_t needed = (size + kPageSize - 1) >> kPageShift;
    if (span->length > needed) {
        if (Span* tail = SplitOff(span, needed))
            DeleteSpan(tail);
    }
    return span;
}

// ---------------------------------------------------------------------------
// Central lists

void TCHeap::Populate(uint32_t sizeClass) {
    CentralList& central = m_central[sizeClass];
    const size_t pages = m_classPages[sizeClass];
    Span* span;
    {
        ScopedLock hold(&m_pageHeapLock);
        span = NewSpan(pages);
        if (!span)
            return;
        span->SetSizeClass(sizeClass);
        for (size_t i = 1; i + 1 < span->length; ++i)
            m_pageMap->Set(span->start + i, span);
        RecordSpan(span);
    }
    KESTLE_UNPOISON(span->Address(), span->Bytes());
    const size_t size = m_classSize[sizeClass];
    char* p = span->Address();
    char* const limit = p + span->Bytes();
    void** tail = &span->objects;
    uint32_t count = 0;
    while (p + size <= limit) {
        *tail = p;
        tail = reinterpret_cast<void**>(p);
        p += size;
        ++count;
    }
    *tail = nullptr;
    span->SetHandedOut(0);
    central.nonEmpty.InsertAfter(span);
    central.freeObjects += count;
}

void* TCHeap::FetchFromSpans(uint32_t sizeClass) {
    CentralList& central = m_central[sizeClass];
    if (central.nonEmpty.IsEmptyList())
        return nullptr;
    Span* span = central.nonEmpty.next;
    void* object = span->objects;
    span->objects = *static_cast<void**>(object);
    span->SetHandedOut(span->HandedOut() + 1);
    if (!span->objects) {
        span->Unlink();
        central.empty.InsertAfter(span);
    }
    --central.freeObjects;
    return object;
}

uint32_t TCHeap::RemoveRange(uint32_t sizeClass, void** head, void** tail) {
    void* first = FetchFromSpans(sizeClass);
    if (!first) {
        Populate(sizeClass);
        first = FetchFromSpans(sizeClass);
        if (!first)
            return 0;
    }
    uint32_t count = 1;
    void* last = first;
    while (count < kBatchSize) {
        void* object = FetchFromSpans(sizeClass);
        if (!object)
            break;
        *static_cast<void**>(last) = object;
        last = object;
        ++count;
    }
    *static_cast<void**>(last) = nullptr;
    *head = first;
    *tail = last;
    return count;
}

void TCHeap::ReleaseToSpans(uint32_t sizeClass, void* object) {
    CentralList& central = m_central[sizeClass];
    Span* span = m_pageMap->Get(reinterpret_cast<uintptr_t>(object) >> kPageShift);
    if (!span->objects) {
        span->Unlink();
        central.nonEmpty.InsertAfter(span);
    }
    ++central.freeObjects;
    const uint32_t handedOut = span->HandedOut() - 1;
    span->SetHandedOut(handedOut);
    if (handedOut == 0) {
        central.freeObjects -= static_cast<uint32_t>(span->Bytes() / m_classSize[sizeClass]);
        span->Unlink();
        span->objects = nullptr;
        central.lock.Leave();
        {
            ScopedLock hold(&m_pageHeapLock);
            DeleteSpan(span);
        }
        central.lock.Enter();
        return;
    }
    *static_cast<void**>(object) = span->objects;
    span->objects = object;
}

// ---------------------------------------------------------------------------
// Thread caches

void TCHeap::RecomputeBudget() {
    size_t budget = m_cacheCount ? kOverallCacheBudget / m_cacheCount : kMaxThreadBudget;
    if (budget < kMinThreadBudget)
        budget = kMinThreadBudget;
    if (budget > kMaxThreadBudget)
        budget = kMaxThreadBudget;
    m_perThreadBudget.store(budget, std::memory_order_relaxed);
}

TCHeap::ThreadCache* TCHeap::FindCache(bool create) {
    ThreadContextRegistry* registry = m_registry;
    if (registry) {
        if (auto* cache = reinterpret_cast<ThreadCache*>(registry->GetSlot(m_slot)))
            return cache;
    }
    if (!create && registry)
        return nullptr;
    const uint32_t id = GetCurrentThreadId();
    ThreadCache* cache = nullptr;
    {
        ScopedLock hold(&m_pageHeapLock);
        for (ThreadCache* c = m_caches; c; c = c->next) {
            if (c->threadId == id) {
                cache = c;
                break;
            }
        }
        if (!cache) {
            if (!create)
                return nullptr;
            cache = static_cast<ThreadCache*>(m_cachePool.Allocate(sizeof(ThreadCache)));
            if (!cache)
                return nullptr;
            std::memset(static_cast<void*>(cache), 0, sizeof *cache);
            cache->threadId = id;
            cache->heap = this;
            cache->next = m_caches;
            if (m_caches)
                m_caches->previous = cache;
            m_caches = cache;
            ++m_cacheCount;
            RecomputeBudget();
        }
    }
    if (registry)
        registry->SetSlot(m_slot, reinterpret_cast<uintptr_t>(cache));
    return cache;
}

void* TCHeap::CacheAllocate(ThreadCache* cache, uint32_t sizeClass) {
    ThreadCache::List& list = cache->lists[sizeClass];
    if (!list.head) {
        CentralList& central = m_central[sizeClass];
        void* head = nullptr;
        void* tail = nullptr;
        uint32_t count;
        {
            ScopedLock hold(&central.lock);
            count = RemoveRange(sizeClass, &head, &tail);
        }
        if (count == 0)
            return nullptr;
        *static_cast<void**>(tail) = list.head;
        list.head = head;
        list.length = static_cast<uint16_t>(list.length + count);
        cache->size += count * m_classSize[sizeClass];
    }
    void* object = list.head;
    list.head = *static_cast<void**>(object);
    --list.length;
    if (list.length < list.lowWater)
        list.lowWater = list.length;
    cache->size -= m_classSize[sizeClass];
    return object;
}

void TCHeap::ReleaseToCentral(ThreadCache* cache, uint32_t sizeClass, uint32_t count) {
    ThreadCache::List& list = cache->lists[sizeClass];
    if (count > list.length)
        count = list.length;
    if (count == 0)
        return;
    void* chain = list.head;
    void* last = chain;
    for (uint32_t i = 1; i < count; ++i)
        last = *static_cast<void**>(last);
    list.head = *static_cast<void**>(last);
    *static_cast<void**>(last) = nullptr;
    list.length = static_cast<uint16_t>(list.length - count);
    if (list.length < list.lowWater)
        list.lowWater = list.length;
    cache->size -= count * m_classSize[sizeClass];
    CentralList& central = m_central[sizeClass];
    ScopedLock hold(&central.lock);
    while (chain) {
        void* next = *static_cast<void**>(chain);
        ReleaseToSpans(sizeClass, chain);
        chain = next;
    }
}

void TCHeap::Scavenge(ThreadCache* cache) {
    for (uint32_t c = 1; c <= m_classCount; ++c) {
        ThreadCache::List& list = cache->lists[c];
        if (list.lowWater > 0)
            ReleaseToCentral(cache, c, list.lowWater > 1 ? list.lowWater / 2u : 1u);
        list.lowWater = list.length;
    }
}

void TCHeap::CacheFree(ThreadCache* cache, uint32_t sizeClass, void* object) {
    ThreadCache::List& list = cache->lists[sizeClass];
    *static_cast<void**>(object) = list.head;
    list.head = object;
    ++list.length;
    cache->size += m_classSize[sizeClass];
    if (list.length > kMaxListLength)
        ReleaseToCentral(cache, sizeClass, kBatchSize);
    if (cache->size >= m_perThreadBudget.load(std::memory_order_relaxed))
        Scavenge(cache);
}

void TCHeap::GiveUpCache(ThreadCache* cache) {
    for (uint32_t c = 1; c <= m_classCount; ++c)
        ReleaseToCentral(cache, c, cache->lists[c].length);
    ScopedLock hold(&m_pageHeapLock);
    if (cache->previous)
        cache->previous->next = cache->next;
    else
        m_caches = cache->next;
    if (cache->next)
        cache->next->previous = cache->previous;
    --m_cacheCount;
    RecomputeBudget();
    m_cachePool.Free(cache);
}

bool TCHeap::OnThreadEvent(void* user, uint32_t event, ThreadContext* context) {
    auto* heap = static_cast<TCHeap*>(user);
    if (event != kThreadDetached || !context || !heap->m_registry)
        return false;
    auto* cache = reinterpret_cast<ThreadCache*>(context->slots[heap->m_slot]);
    if (!cache)
        return false;
    context->slots[heap->m_slot] = 0;
    heap->GiveUpCache(cache);
    return true;
}

void TCHeap::ReleaseThreadCache() {
    ThreadCache* cache = FindCache(false);
    if (!cache)
        return;
    if (m_registry)
        m_registry->SetSlot(m_slot, 0);
    GiveUpCache(cache);
}

// ---------------------------------------------------------------------------
// Allocator operations

void* TCHeap::AllocateClass(uint32_t sizeClass) {
    ThreadCache* cache = FindCache(true);
    if (!cache)
        return nullptr;
    void* object = CacheAllocate(cache, sizeClass);
    if (object)
        KESTLE_UNPOISON(object, m_classSize[sizeClass]);
    return object;
}

void* TCHeap::Allocate(size_t size) {
    if (!IsUsable())
        return nullptr;
    if (size <= kMaxSmallSize)
        return AllocateClass(SizeClass(size));
    if (size > GetMaxBlockSize())
        return nullptr;
    Span* span = LargeSpan(size, kPageSize);
    if (!span)
        return nullptr;
    KESTLE_UNPOISON(span->Address(), span->Bytes());
    return span->Address();
}

void* TCHeap::AllocateAligned(size_t size, size_t alignment) {
    if (!IsUsable() || size > 0xFFFFFFFFu || alignment > 0xFFFFFFFFu || size + alignment > 0xFFFFFFFFu)
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment == 0)
        alignment = 1;
    if (size <= kMaxSmallSize && alignment < kPageSize) {
        for (uint32_t c = SizeClass(size); c <= m_classCount; ++c) {
            if (m_classSize[c] % alignment == 0)
                return AllocateClass(c);
        }
    }
    Span* span = LargeSpan(size, alignment);
    if (!span)
        return nullptr;
    KESTLE_UNPOISON(span->Address(), span->Bytes());
    return span->Address();
}

size_t TCHeap::BlockSizeOf(const void* pointer) const {
    if (!pointer || !m_pageMap)
        return 0;
    const Span* span = m_pageMap->Get(reinterpret_cast<uintptr_t>(pointer) >> kPageShift);
    if (!span || span->IsFree())
        return 0;
    const uint32_t c = span->SizeClass();
    return c ? m_classSize[c] : span->Bytes();
}

size_t TCHeap::GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const {
    if (header)
        *header = 0;
    if (trailer)
        *trailer = 0;
    return BlockSizeOf(pointer);
}

void* TCHeap::Reallocate(void* pointer, size_t size) {
    if (!pointer)
        return Allocate(size);
    if (size == 0) {
        Free(pointer);
        return nullptr;
    }
    const size_t current = BlockSizeOf(pointer);
    if (current >= size)
        return pointer;
    void* block = Allocate(size);
    if (!block)
        return nullptr;
    std::memcpy(block, pointer, current);
    Free(pointer);
    return block;
}

void* TCHeap::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    if (!pointer)
        return AllocateAligned(size, alignment);
    if (size == 0) {
        Free(pointer);
        return nullptr;
    }
    const size_t current = BlockSizeOf(pointer);
    if (current >= size && (alignment == 0 || reinterpret_cast<uintptr_t>(pointer) % alignment == 0))
        return pointer;
    void* block = AllocateAligned(size, alignment);
    if (!block)
        return nullptr;
    std::memcpy(block, pointer, current < size ? current : size);
    Free(pointer);
    return block;
}

void TCHeap::Free(void* pointer) {
    if (pointer && IsUsable())
        FreeObject(pointer);
}

void TCHeap::FreeObject(void* pointer) {
    Span* span = m_pageMap->Get(reinterpret_cast<uintptr_t>(pointer) >> kPageShift);
    if (!span || span->IsFree())
        return;
    const uint32_t c = span->SizeClass();
    if (c == 0) {
        ScopedLock hold(&m_pageHeapLock);
        if (!span->IsFree() && span->Address() == pointer)
            DeleteSpan(span);
        return;
    }
    const size_t size = m_classSize[c];
    KESTLE_POISON(static_cast<char*>(pointer) + sizeof(void*), size - sizeof(void*));
    if (ThreadCache* cache = FindCache(false)) {
        CacheFree(cache, c, pointer);
        return;
    }
    CentralList& central = m_central[c];
    ScopedLock hold(&central.lock);
    ReleaseToSpans(c, pointer);
}

// ---------------------------------------------------------------------------
// Inspection

bool TCHeap::QuerySpan(const void* address, SpanInfo* info) {
    if (!m_pageMap || !info)
        return false;
    ScopedLock hold(&m_pageHeapLock);
    const Span* span = m_pageMap->Get(reinterpret_cast<uintptr_t>(address) >> kPageShift);
    if (!span)
        return false;
    info->start = reinterpret_cast<uintptr_t>(span->Address());
    info->pages = span->length;
    info->sizeClass = span->SizeClass();
    info->handedOut = span->HandedOut();
    info->free = span->IsFree();
    return true;
}

size_t TCHeap::FreePages() {
    ScopedLock hold(&m_pageHeapLock);
    return m_freePages;
}

uint64_t TCHeap::SystemTotal() {
    ScopedLock hold(&m_pageHeapLock);
    return m_systemTotal;
}

uint32_t TCHeap::ThreadCacheCount() {
    ScopedLock hold(&m_pageHeapLock);
    return m_cacheCount;
}

uint32_t TCHeap::CentralFreeObjects(uint32_t sizeClass) {
    if (!m_central || sizeClass >= kClassSlots)
        return 0;
    ScopedLock hold(&m_central[sizeClass].lock);
    return m_central[sizeClass].freeObjects;
}

uint32_t TCHeap::CachedObjects(uint32_t sizeClass) {
    ThreadCache* cache = sizeClass < kClassSlots ? FindCache(false) : nullptr;
    return cache ? cache->lists[sizeClass].length : 0;
}

} // namespace Kestle
