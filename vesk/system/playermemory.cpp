#include "vesk/system/playermemory.h"

#include "vesk/system/diagnostics.h"
#include "vesk/system/format.h"
#include "vesk/system/vesksystem.h"

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <new>

namespace Vesk {

namespace {

constexpr uint32_t kPageBytes = SmallObjectHeap::kPageBytes;
constexpr uintptr_t kPageMask = ~uintptr_t(kPageBytes - 1);
// Chunk numbers stay below 2^35 (47-bit addresses, pages of at least 4 KB).
constexpr uint32_t kRootBits = 12;
constexpr uint32_t kMidBits = 12;
constexpr uint32_t kLeafBits = 11;
constexpr uintptr_t kUserAddressEnd = uintptr_t(1) << 47;

const char kSmallObjectName[] = "SmallObject";

struct SizeClass {
    uint32_t elementSize;
    uint32_t alignment;
};
constexpr SizeClass kSizeClasses[SmallObjectHeap::kSizeClassCount] = {
    {8, 8}, {16, 16}, {32, 16}, {48, 16}, {64, 16}, {80, 16},
};

uint32_t RoundUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

PoolPage* PageOf(const void* block) {
    return reinterpret_cast<PoolPage*>(reinterpret_cast<uintptr_t>(block) & kPageMask);
}

std::atomic<PageRegistry*> g_registry{nullptr};

CriticalLock& RegistryLifetimeLock() {
    static CriticalLock* lock = [] {
        static CriticalLock storage;
        storage.Init();
        return &storage;
    }();
    return *lock;
}

} // namespace

// ---- PageRegistry ----

PageRegistry::PageRegistry() : m_shift(static_cast<uint32_t>(__builtin_ctz(VeskSystem::GetPageSize()))) {
    m_lock.Init();
}

PageRegistry::~PageRegistry() {
    if (m_root == nullptr)
        return;
    for (uint32_t i = 0; i < (1u << kRootBits); ++i) {
        void** mid = static_cast<void**>(m_root[i]);
        if (mid == nullptr)
            continue;
        for (uint32_t j = 0; j < (1u << kMidBits); ++j)
            VeskSystem::HostFree(mid[j]);
        VeskSystem::HostFree(mid);
    }
    VeskSystem::HostFree(m_root);
    m_lock.Destroy();
}

bool PageRegistry::Acquire() {
    CriticalLockScope scope(RegistryLifetimeLock());
    PageRegistry* r = g_registry.load();
    if (r == nullptr) {
        if (!VeskSystem::HasPageAllocator())
            return false;
        void* storage = VeskSystem::HostAlloc(sizeof(PageRegistry), 8, nullptr);
        if (storage == nullptr)
            return false;
        r = new (storage) PageRegistry();
        const size_t rootBytes = sizeof(void*) << kRootBits;
        r->m_root = static_cast<void**>(VeskSystem::HostAlloc(rootBytes, 8, nullptr));
        if (r->m_root == nullptr) {
            r->~PageRegistry();
            VeskSystem::HostFree(storage);
            return false;
        }
        for (uint32_t i = 0; i < (1u << kRootBits); ++i)
            r->m_root[i] = nullptr;
        g_registry.store(r);
    }
    ++r->m_references;
    return true;
}

void PageRegistry::ReleaseReference() {
    CriticalLockScope scope(RegistryLifetimeLock());
    PageRegistry* r = g_registry.load();
    if (r == nullptr || --r->m_references > 0)
        return;
    g_registry.store(nullptr);
    r->~PageRegistry();
    VeskSystem::HostFree(r);
}

PageRegistry* PageRegistry::Current() { return g_registry.load(std::memory_order_acquire); }

PageRegistry::Entry* PageRegistry::Slot(uintptr_t index, bool create) {
    const uint32_t i = static_cast<uint32_t>(index >> (kMidBits + kLeafBits)) & ((1u << kRootBits) - 1);
    const uint32_t j = static_cast<uint32_t>(index >> kLeafBits) & ((1u << kMidBits) - 1);
    const uint32_t k = static_cast<uint32_t>(index) & ((1u << kLeafBits) - 1);
    void** mid = static_cast<void**>(__atomic_load_n(&m_root[i], __ATOMIC_ACQUIRE));
    if (mid == nullptr) {
        if (!create)
            return nullptr;
        mid = static_cast<void**>(VeskSystem::HostAlloc(sizeof(void*) << kMidBits, 8, nullptr));
        if (mid == nullptr)
            return nullptr;
        for (uint32_t n = 0; n < (1u << kMidBits); ++n)
            mid[n] = nullptr;
        __atomic_store_n(&m_root[i], static_cast<void*>(mid), __ATOMIC_RELEASE);
    }
    Entry* leaf = static_cast<Entry*>(__atomic_load_n(&mid[j], __ATOMIC_ACQUIRE));
    if (leaf == nullptr) {
        if (!create)
            return nullptr;
        leaf = static_cast<Entry*>(VeskSystem::HostAlloc(sizeof(Entry) << kLeafBits, 8, nullptr));
        if (leaf == nullptr)
            return nullptr;
        for (uint32_t n = 0; n < (1u << kLeafBits); ++n)
            leaf[n] = Entry{nullptr, 0};
        __atomic_store_n(&mid[j], static_cast<void*>(leaf), __ATOMIC_RELEASE);
    }
    return &leaf[k];
}

bool PageRegistry::MapChunk(uintptr_t chunk, SmallObjectHeap* heap, uint32_t slot) {
    if (chunk >= kUserAddressEnd)
        return false;
    CriticalLockScope scope(m_lock);
    Entry* e = Slot(chunk >> m_shift, true);
    if (e == nullptr)
        return false;
    __atomic_store_n(&e->slot, slot, __ATOMIC_RELAXED);
    __atomic_store_n(&e->heap, heap, __ATOMIC_RELEASE);
    ++m_chunks;
    return true;
}

void PageRegistry::ReleaseChunk(uintptr_t chunk) {
    CriticalLockScope scope(m_lock);
    Entry* e = Slot(chunk >> m_shift, false);
    if (e == nullptr || __atomic_load_n(&e->heap, __ATOMIC_RELAXED) == nullptr)
        return;
    __atomic_store_n(&e->heap, static_cast<SmallObjectHeap*>(nullptr), __ATOMIC_RELEASE);
    --m_chunks;
}

// The lock-free read path of Free: three acquire loads, no allocation.
inline SmallObjectHeap* PageRegistry::LookupHeap(uintptr_t address) const {
    if (address >= kUserAddressEnd)
        return nullptr;
    const uintptr_t index = address >> m_shift;
    void** mid = static_cast<void**>(__atomic_load_n(&m_root[index >> (kMidBits + kLeafBits)], __ATOMIC_ACQUIRE));
    if (mid == nullptr)
        return nullptr;
    Entry* leaf = static_cast<Entry*>(__atomic_load_n(&mid[(index >> kLeafBits) & ((1u << kMidBits) - 1)], __ATOMIC_ACQUIRE));
    if (leaf == nullptr)
        return nullptr;
    return __atomic_load_n(&leaf[index & ((1u << kLeafBits) - 1)].heap, __ATOMIC_ACQUIRE);
}

PageRegistry::Entry PageRegistry::Lookup(uintptr_t address) const {
    if (address >= kUserAddressEnd)
        return Entry{nullptr, 0};
    Entry* e = const_cast<PageRegistry*>(this)->Slot(address >> m_shift, false);
    if (e == nullptr)
        return Entry{nullptr, 0};
    SmallObjectHeap* heap = __atomic_load_n(&e->heap, __ATOMIC_ACQUIRE);
    return Entry{heap, heap ? __atomic_load_n(&e->slot, __ATOMIC_RELAXED) : 0};
}

uint32_t PageRegistry::ChunkCount() const {
    CriticalLockScope scope(const_cast<CriticalLock&>(m_lock));
    return m_chunks;
}

// ---- SmallObjectHeap ----

SmallObjectHeap::SmallObjectHeap(void* owner) : m_owner(owner), m_pools(owner), m_chunks(owner) {
    if (!VeskSystem::HasPageAllocator() || !PageRegistry::Acquire()) {
        for (uint32_t i = 0; i < kSizeClassCount; ++i)
            m_pools.Append(nullptr);
        return;
    }
    m_registered = true;
    m_pageSize = VeskSystem::GetPageSize();
    m_pagesPerChunk = m_pageSize / kPageBytes;
    m_chunkShift = static_cast<uint32_t>(__builtin_ctz(m_pagesPerChunk));
    for (uint32_t i = 0; i < kSizeClassCount; ++i) {
        m_classes[i] = MakePool(kSmallObjectName, kSizeClasses[i].elementSize, kSizeClasses[i].alignment);
        if (!m_pools.Append(m_classes[i])) {
            VeskSystem::HostFree(m_classes[i]);
            m_classes[i] = nullptr;
        }
    }
}

SmallObjectHeap::~SmallObjectHeap() { Destroy(); }

uint32_t SmallObjectHeap::Destroy() {
    uint32_t inUse = 0;
    for (uint32_t slot = 0; slot < m_chunks.Count(); ++slot) {
        const uintptr_t chunk = m_chunks[slot];
        if (chunk == 0)
            continue;
        for (uint32_t p = 0; p < m_pagesPerChunk; ++p) {
            const PoolPage* page = reinterpret_cast<const PoolPage*>(chunk + uintptr_t(p) * kPageBytes);
            if (page->pool != 0 && page->pool <= m_pools.Count() && m_pools[page->pool - 1] != nullptr)
                inUse += m_pools[page->pool - 1]->m_blocksPerPage - page->freeCount;
        }
        ReleaseChunk(slot);
    }
    if (inUse != 0) {
        char text[96];
        FormatText(text, sizeof text, "PlayerMemory: heap destroyed with %u blocks in use\n", inUse);
        VeskSystem::DebugOutput(text);
    }
    for (uint32_t i = 0; i < m_pools.Count(); ++i)
        VeskSystem::HostFree(m_pools[i]);
    m_pools.Destroy();
    for (BlockPool*& pool : m_classes)
        pool = nullptr;
    m_chunks.Destroy();
    m_freePages = List{};
    if (m_registered) {
        m_registered = false;
        PageRegistry::ReleaseReference();
    }
    return inUse;
}

BlockPool* SmallObjectHeap::MakePool(const char* name, uint32_t elementSize, uint32_t alignment) {
    // Every block is at least 8-byte aligned.
    if (alignment < 8)
        alignment = 8;
    if (alignment > 16 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const uint32_t header = RoundUp(23, alignment);
    const uint32_t element = RoundUp(elementSize == 0 ? 1 : elementSize, alignment);
    if (element > kPageBytes - header)
        return nullptr;
    void* storage = VeskSystem::HostAlloc(sizeof(BlockPool), 8, m_owner);
    if (storage == nullptr)
        return nullptr;
    BlockPool* pool = new (storage) BlockPool();
    pool->m_heap = this;
    pool->m_index = m_pools.Count();
    pool->m_elementSize = element;
    pool->m_headerSize = header;
    pool->m_blocksPerPage = (kPageBytes - header) / element;
    pool->m_name = name;
    return pool;
}

BlockPool* SmallObjectHeap::FindOrCreatePool(const char* name, uint32_t elementSize, uint32_t alignment) {
    if (!m_registered)
        return nullptr;
    for (uint32_t i = kSizeClassCount; i < m_pools.Count(); ++i)
        if (m_pools[i] != nullptr && m_pools[i]->m_name == name)
            return m_pools[i];
    BlockPool* pool = MakePool(name, elementSize, alignment);
    if (!m_pools.Append(pool)) {
        VeskSystem::HostFree(pool);
        return nullptr;
    }
    return pool;
}

uint32_t SmallObjectHeap::ChunkCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_chunks.Count(); ++i)
        n += m_chunks[i] != 0;
    return n;
}

uint32_t SmallObjectHeap::FreePageCount() const {
    uint32_t n = 0;
    for (uint32_t p = m_freePages.head; p != 0; p = PageAt(p)->next)
        ++n;
    return n;
}

PoolPage* SmallObjectHeap::PageAt(uint32_t number) const {
    const uint32_t index = number - 1;
    const uintptr_t chunk = m_chunks[index >> m_chunkShift];
    return reinterpret_cast<PoolPage*>(chunk + uintptr_t(index & (m_pagesPerChunk - 1)) * kPageBytes);
}

uint32_t SmallObjectHeap::NumberOf(const PoolPage* page, uint32_t slot) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(page);
    const uintptr_t chunk = a & ~uintptr_t(m_pageSize - 1);
    return (slot << m_chunkShift) + static_cast<uint32_t>((a - chunk) / kPageBytes) + 1;
}

uint32_t SmallObjectHeap::NumberOf(const PoolPage* page) const {
    const PageRegistry::Entry e = PageRegistry::Current()->Lookup(reinterpret_cast<uintptr_t>(page));
    return NumberOf(page, e.slot);
}

void SmallObjectHeap::PushBack(List& list, PoolPage* page) {
    const uint32_t n = NumberOf(page);
    page->next = 0;
    page->previous = list.tail;
    if (list.tail)
        PageAt(list.tail)->next = n;
    else
        list.head = n;
    list.tail = n;
}

void SmallObjectHeap::PushFront(List& list, PoolPage* page) {
    const uint32_t n = NumberOf(page);
    page->previous = 0;
    page->next = list.head;
    if (list.head)
        PageAt(list.head)->previous = n;
    else
        list.tail = n;
    list.head = n;
}

void SmallObjectHeap::Unlink(List& list, PoolPage* page) {
    if (page->previous)
        PageAt(page->previous)->next = page->next;
    else
        list.head = page->next;
    if (page->next)
        PageAt(page->next)->previous = page->previous;
    else
        list.tail = page->previous;
    page->next = page->previous = 0;
}

bool SmallObjectHeap::Grow() {
    PageRegistry* registry = PageRegistry::Current();
    const PageAllocFunction alloc = VeskSystem::GetPageAllocFunction();
    if (registry == nullptr || alloc == nullptr)
        return false;
    void* memory = alloc(m_owner);
    if (memory == nullptr)
        return false;
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(memory);
    // A chunk off its alignment would put page headers outside it: refuse it.
    if ((chunk & (m_pageSize - 1)) != 0) {
        if (const PageFreeFunction free = VeskSystem::GetPageFreeFunction())
            free(memory, m_owner);
        return false;
    }
    uint32_t slot = 0;
    while (slot < m_chunks.Count() && m_chunks[slot] != 0)
        ++slot;
    const bool appended = slot == m_chunks.Count();
    if ((appended && !m_chunks.Append(chunk)) || !registry->MapChunk(chunk, this, slot)) {
        if (appended && m_chunks.Count() > slot)
            m_chunks.RemoveAt(slot);
        if (const PageFreeFunction free = VeskSystem::GetPageFreeFunction())
            free(memory, m_owner);
        return false;
    }
    m_chunks[slot] = chunk;
    for (uint32_t p = 0; p < m_pagesPerChunk; ++p) {
        PoolPage* page = reinterpret_cast<PoolPage*>(chunk + uintptr_t(p) * kPageBytes);
        page->pool = 0;
        page->freeList = 0;
        page->freeCount = 0;
        page->chunkFreePages = 0;
        PushBack(m_freePages, page);
    }
    reinterpret_cast<PoolPage*>(chunk)->chunkFreePages = m_pagesPerChunk;
    return true;
}

PoolPage* SmallObjectHeap::TakePage(BlockPool* pool) {
    if (m_freePages.head == 0 && !Grow())
        return nullptr;
    PoolPage* page = PageAt(m_freePages.head);
    Unlink(m_freePages, page);
    page->pool = pool->m_index + 1;
    page->freeCount = pool->m_blocksPerPage;
    page->freeList = 0;
    PoolPage* first = reinterpret_cast<PoolPage*>(reinterpret_cast<uintptr_t>(page) & ~uintptr_t(m_pageSize - 1));
    --first->chunkFreePages;
    return page;
}

void SmallObjectHeap::ReturnPage(PoolPage* page) {
    page->pool = 0;
    page->freeList = 0;
    PushBack(m_freePages, page);
    PoolPage* first = reinterpret_cast<PoolPage*>(reinterpret_cast<uintptr_t>(page) & ~uintptr_t(m_pageSize - 1));
    if (++first->chunkFreePages == m_pagesPerChunk) {
        const PageRegistry::Entry e = PageRegistry::Current()->Lookup(reinterpret_cast<uintptr_t>(first));
        ReleaseChunk(e.slot);
    }
}

void SmallObjectHeap::ReleaseChunk(uint32_t slot) {
    const uintptr_t chunk = m_chunks[slot];
    for (uint32_t p = 0; p < m_pagesPerChunk; ++p) {
        PoolPage* page = reinterpret_cast<PoolPage*>(chunk + uintptr_t(p) * kPageBytes);
        if (page->pool == 0) {
            // Free pages are on the free-page list; a page still in a pool (heap
            // destruction) goes with the chunk.
            const uint32_t n = NumberOf(page, slot);
            if (page->previous)
                PageAt(page->previous)->next = page->next;
            else if (m_freePages.head == n)
                m_freePages.head = page->next;
            if (page->next)
                PageAt(page->next)->previous = page->previous;
            else if (m_freePages.tail == n)
                m_freePages.tail = page->previous;
        }
    }
    if (PageRegistry* registry = PageRegistry::Current())
        registry->ReleaseChunk(chunk);
    m_chunks[slot] = 0;
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(chunk), m_pageSize);
    if (const PageFreeFunction free = VeskSystem::GetPageFreeFunction())
        free(reinterpret_cast<void*>(chunk), m_owner);
}

// ---- BlockPool ----

void BlockPool::SyncHead() { m_headPage = m_partial.head ? m_heap->PageAt(m_partial.head) : nullptr; }

void* BlockPool::AllocateSlow(size_t size, uint32_t, uint32_t) {
    if (size > m_elementSize)
        return nullptr;
    SmallObjectHeap* heap = m_heap;
    PoolPage* page = m_headPage;
    if (page == nullptr) {
        page = heap->TakePage(this);
        if (page == nullptr)
            return nullptr;
        SmallObjectHeap::List list{m_partial.head, m_partial.tail};
        heap->PushBack(list, page);
        m_partial.head = list.head;
        m_partial.tail = list.tail;
        m_headPage = page;
        m_bump = reinterpret_cast<uintptr_t>(page) + m_headerSize;
    }
    void* block;
    if (page->freeList != 0) {
        block = reinterpret_cast<unsigned char*>(page) + page->freeList;
        ASAN_UNPOISON_MEMORY_REGION(block, m_elementSize);
        page->freeList = *static_cast<uint32_t*>(block);
    } else {
        block = reinterpret_cast<void*>(m_bump);
        m_bump += m_elementSize;
    }
    if (--page->freeCount == 0) {
        SmallObjectHeap::List partial{m_partial.head, m_partial.tail};
        heap->Unlink(partial, page);
        m_partial.head = partial.head;
        m_partial.tail = partial.tail;
        SmallObjectHeap::List full{m_full.head, m_full.tail};
        heap->PushFront(full, page);
        m_full.head = full.head;
        m_full.tail = full.tail;
        SyncHead();
    }
    return block;
}

void BlockPool::FreeSlow(void* block) {
    PoolPage* page = PageOf(block);
    *static_cast<uint32_t*>(block) = page->freeList;
    page->freeList = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(page));
    ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + sizeof(uint32_t), m_elementSize - sizeof(uint32_t));
    const uint32_t wasFree = page->freeCount++;
    if (wasFree != 0 && page->freeCount != m_blocksPerPage)
        return; // the common case: the page stays where it is
    SmallObjectHeap* heap = m_heap;
    SmallObjectHeap::List partial{m_partial.head, m_partial.tail};
    if (wasFree == 0) {
        SmallObjectHeap::List full{m_full.head, m_full.tail};
        heap->Unlink(full, page);
        m_full.head = full.head;
        m_full.tail = full.tail;
        heap->PushBack(partial, page);
    }
    if (page->freeCount == m_blocksPerPage) {
        heap->Unlink(partial, page);
        m_partial.head = partial.head;
        m_partial.tail = partial.tail;
        SyncHead();
        // The page's blocks become free pages: no longer poisoned pool blocks.
        ASAN_UNPOISON_MEMORY_REGION(page, SmallObjectHeap::kPageBytes);
        heap->ReturnPage(page);
        return;
    }
    m_partial.head = partial.head;
    m_partial.tail = partial.tail;
    SyncHead();
}

// ---- PlayerMemory ----

void* PlayerMemory::Allocate(SmallObjectHeap* heap, BlockPool* pool, size_t size, uint32_t tag1, uint32_t tag2) {
    if (heap == nullptr)
        return VeskSystem::HostAlloc(size, 8, nullptr, tag1, tag2);
    // A request larger than its pool's blocks takes the size classes or the host.
    if (pool != nullptr && size <= pool->ElementSize())
        return pool->Allocate(size, tag1, tag2);
    if (size <= SmallObjectHeap::kLargestSmallObject) {
        const uint32_t cls = size <= 8 ? 0 : static_cast<uint32_t>(((size - 1) >> 4) + 1);
        if (BlockPool* p = heap->m_classes[cls])
            return p->Allocate(size, tag1, tag2);
    }
    return VeskSystem::HostAlloc(size, 8, heap->m_owner, tag1, tag2);
}

void PlayerMemory::Free(void* block) {
    if (block == nullptr)
        return;
    if (PageRegistry* registry = PageRegistry::Current()) {
        if (SmallObjectHeap* heap = registry->LookupHeap(reinterpret_cast<uintptr_t>(block))) {
            const PoolPage* page = PageOf(block);
            if (page->pool != 0) {
                if (BlockPool* pool = heap->PoolAt(page->pool - 1)) {
                    pool->Free(block);
                    return;
                }
            }
        }
    }
    VeskSystem::HostFree(block);
}

} // namespace Vesk
