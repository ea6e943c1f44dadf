#pragma once
// "Kestle TC Malloc": the thread-caching heap. Requests up to 32768 bytes are served
// by size class from a cache of the calling thread, without a lock shared with
// other threads; caches exchange objects in batches of 32 with one central list per
// class; larger requests take spans of whole pages from a page heap (exact-length
// free lists, and one address-ordered list for spans of 256 pages or more). A
// three-level radix page map over 47-bit addresses finds the span of any page.
//
// Lock order: a central list's lock, then the page-heap lock; the thread-context
// registry's lock is never taken while either is held. The thread cache list is
// guarded by the page-heap lock. A thread's cache is found through a slot of its
// thread context and is given up when the thread detaches from the registry.

#include "kestle/memory/heapbase.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kestle {

struct ThreadContext;
class ThreadContextRegistry;

class TCHeap : public HeapBase {
public:
    static constexpr size_t kPageShift = 12;
    static constexpr size_t kPageSize = size_t(1) << kPageShift;
    static constexpr size_t kMaxSmallSize = 32768;
    // Class 0 stands for large spans; the tables have room for 170 classes.
    static constexpr uint32_t kClassSlots = 171;
    static constexpr uint32_t kExactLists = 256;
    static constexpr size_t kGrowPages = 256;
    static constexpr uint32_t kBatchSize = 32;
    static constexpr uint32_t kMaxListLength = 256;
    static constexpr size_t kOverallCacheBudget = 0x1000000;
    static constexpr size_t kMinThreadBudget = 0x10000;
    static constexpr size_t kMaxThreadBudget = 0x200000;

    // Null takes the framework's page source.
    explicit TCHeap(PageSource* pageSource = nullptr);
    ~TCHeap() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    size_t GetMaxBlockSize() const override { return ApplicationAddressRange(); }
    size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const override;
    size_t GetAlignment() const override { return 16; }
    const char* GetName() const override { return "Kestle TC Malloc"; }
    const char* GetVersion() const override { return "0.5"; }

    // False when the page heap's list heads could not be had at construction
    // (every request then gives null).
    bool IsUsable() const { return m_exact != nullptr; }

    // Size classes.
    uint32_t ClassCount() const { return m_classCount; }
    uint32_t SizeClass(size_t size) const;
    size_t ClassSize(uint32_t sizeClass) const { return m_classSize[sizeClass]; }
    size_t ClassPages(uint32_t sizeClass) const { return m_classPages[sizeClass]; }

    // Inspection for tests and statistics.
    struct SpanInfo {
        uintptr_t start;  // first address
        size_t pages;
        uint32_t sizeClass;
        uint32_t handedOut;
        bool free;
    };
    bool QuerySpan(const void* address, SpanInfo* info);
    size_t FreePages();
    uint64_t SystemTotal();
    uint32_t ThreadCacheCount();
    size_t PerThreadBudget() const { return m_perThreadBudget.load(std::memory_order_relaxed); }
    uint32_t CentralFreeObjects(uint32_t sizeClass);
    // The calling thread's cached objects of the class (0 without a cache).
    uint32_t CachedObjects(uint32_t sizeClass);
    // Gives up the calling thread's cache, as its detaching from the registry does.
    void ReleaseThreadCache();

private:
    struct Span;
    struct ThreadCache;
    struct CentralList;
    class PageMap;

    // Page heap (the page-heap lock is held).
    Span* NewSpan(size_t pages);
    Span* SearchLongList(size_t pages);
    Span* Carve(Span* span, size_t pages);
    void DeleteSpan(Span* span);
    void RecordSpan(Span* span);
    void InsertFree(Span* span);
    Span* SplitOff(Span* span, size_t pages);
    bool GrowHeap(size_t pages);
    void* SystemAllocate(size_t size, size_t alignment);
    Span* MakeSpan(uintptr_t startPage, size_t pages);
    void DropSpanRecord(Span* span);
    Span* LargeSpan(size_t size, size_t alignment);

    // Central lists (their lock is held).
    uint32_t RemoveRange(uint32_t sizeClass, void** head, void** tail);
    void* FetchFromSpans(uint32_t sizeClass);
    void Populate(uint32_t sizeClass);
    void ReleaseToSpans(uint32_t sizeClass, void* object);

    // Thread caches.
    ThreadCache* FindCache(bool create);
    void* CacheAllocate(ThreadCache* cache, uint32_t sizeClass);
    void CacheFree(ThreadCache* cache, uint32_t sizeClass, void* object);
    void ReleaseToCentral(ThreadCache* cache, uint32_t sizeClass, uint32_t count);
    void Scavenge(ThreadCache* cache);
    void GiveUpCache(ThreadCache* cache);
    void RecomputeBudget();
    static bool OnThreadEvent(void* user, uint32_t event, ThreadContext* context);

    void* AllocateClass(uint32_t sizeClass);
    void FreeObject(void* pointer);
    size_t BlockSizeOf(const void* pointer) const;
    void BuildSizeClasses();

    CriticalSection m_pageHeapLock;
    PageMap* m_pageMap = nullptr;
    Span* m_exact = nullptr;  // kExactLists list heads, in pages from the address map
    Span* m_long = nullptr;   // head of the long list (inside m_exact's pages)
    size_t m_freePages = 0;
    uint64_t m_systemTotal = 0;
    bool m_breakFailed = false;
    bool m_directFailed = false;

    std::atomic<size_t> m_perThreadBudget{kMaxThreadBudget};
    FixedPool m_spanPool;
    FixedPool m_cachePool;
    CentralList* m_central = nullptr;
    ThreadCache* m_caches = nullptr;
    uint32_t m_cacheCount = 0;
    // The registry whose slot holds the threads' caches (the one in force at
    // construction); it must outlive the heap.
    ThreadContextRegistry* m_registry = nullptr;
    int32_t m_slot = -1;

    uint32_t m_classCount = 0;
    size_t m_classSize[kClassSlots] = {};
    size_t m_classPages[kClassSlots] = {};
    // The class of every size up to kMaxSmallSize, by (size + 15) / 16.
    uint8_t m_classOf[kMaxSmallSize / 16 + 1] = {};
};

} // namespace Kestle
