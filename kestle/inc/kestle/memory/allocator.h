#pragma once
// The base of every allocator of the framework. An allocator obtains its address
// space through the address map (AllocatorMap::AllocatePages) from its page source,
// registers itself with the map at the end of its constructor, and on destruction
// follows one order: the memory interface's OnAllocatorDestroyed, then (under its
// own lock where it has one) AllocatorMap::ReleaseAll, then Unregister.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kestle {

class AllocatorMap;
class PageSource;
struct PageQueryRecord;

class Allocator {
public:
    static constexpr uint8_t kNoIndex = 255;
    // Destroy flag: free the object's storage after the destructor.
    static constexpr uint32_t kDestroyFree = 1;

    explicit Allocator(PageSource* pageSource) : m_pageSource(pageSource) {}
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    virtual ~Allocator() = default;

    // Allocator objects live in other allocators: by default the framework's
    // default allocator, or the one named (kind 2 through the memory interface).
    // A refused request gives null and no constructor runs.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, Allocator* from) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* pointer) noexcept;
    static void operator delete(void* pointer, Allocator*) noexcept;
    static void operator delete(void*, void*) noexcept {}

    // Runs the destructor; with kDestroyFree also returns the object's storage to
    // the allocator that owns it (found through the address map).
    void Destroy(uint32_t flags);

    virtual void* Allocate(size_t size) = 0;
    virtual void* AllocateAligned(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* pointer, size_t size) = 0;
    virtual void* ReallocateAligned(void* pointer, size_t size, size_t alignment) = 0;
    virtual void Free(void* pointer) = 0;
    virtual size_t GetMaxBlockSize() const = 0;
    // Usable bytes of the block; header and trailer (either may be null) receive
    // the bytes of that extent that belong to the allocator.
    virtual size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const = 0;
    virtual size_t GetAlignment() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetVersion() const { return "3.10.00"; }
    virtual size_t GetChunkOverhead() const { return 0; }
    virtual size_t GetChunkAlignment() const { return 0; }
    virtual void Trim() {}
    // One slot with two readings: the general heap 2.83 answers its extension
    // query (0); the page-returning pool stores the value as its minimum pages.
    virtual uint32_t Extension(uintptr_t value) {
        (void)value;
        return 0;
    }
    virtual uint32_t ReleaseUnused(uintptr_t value) {
        (void)value;
        return 0;
    }
    virtual void SetTrimOnFree(bool flag) { (void)flag; }

    // Blocks handed out minus blocks taken back, kept by the memory interface.
    // A statistic only: updated without a lock or a locked instruction, so it is
    // approximate when more threads than counters allocate from one allocator at
    // once. Each thread adds to one of a few counters on cache lines of their own,
    // so concurrent calls do not all write one line; the count is their sum.
    int32_t LiveCount() const {
        int32_t sum = 0;
        for (uint32_t i = 1; i <= kLiveCounters; ++i)
            sum += m_live[i * kLiveStride].load(std::memory_order_relaxed);
        return sum;
    }
    void AddLive(int32_t delta) {
        std::atomic<int32_t>& c = m_live[LiveCounterIndex()];
        c.store(c.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
    uint8_t MapIndex() const { return m_mapIndex; }
    bool IsDestroyed() const { return m_destroyed.load(std::memory_order_relaxed) != 0; }
    void MarkDestroyed() { m_destroyed.store(1, std::memory_order_relaxed); }
    // Address space the map has given this allocator and not taken back.
    size_t SystemBytes() const { return m_systemBytes; }
    PageSource* GetPageSource() const { return m_pageSource; }

    // Highest minus lowest application address: the largest block a heap or the
    // page allocator could ever describe.
    static size_t ApplicationAddressRange();

protected:
    // Shorthands over the process-wide address map, for this allocator and its
    // page source. Register at the end of the constructor; destroy in the order
    // BeginDestruction, ReleaseAllPages (under the allocator's own lock where it
    // has one), UnregisterFromMap.
    bool RegisterWithMap();
    void BeginDestruction();
    void ReleaseAllPages();
    void UnregisterFromMap();
    void* AllocatePages(void* address, size_t size, uint32_t flags);
    bool FreePages(void* start, size_t size, uint32_t flags);
    bool QueryPages(const void* address, PageQueryRecord* out);

private:
    friend class AllocatorMap;

    static constexpr uint32_t kLiveCounters = 8;
    static constexpr uint32_t kLiveStride = 64 / sizeof(std::atomic<int32_t>);
    // This thread's counter: index (1 + n) x stride, so a line apart from each
    // other and from the fields before and after. 0 until the thread's first call.
    static inline thread_local uint32_t t_liveIndex = 0;
    static uint32_t NewLiveCounterIndex();
    static uint32_t LiveCounterIndex() {
        const uint32_t i = t_liveIndex;
        return i ? i : (t_liveIndex = NewLiveCounterIndex());
    }

    std::atomic<int32_t> m_live[(kLiveCounters + 2) * kLiveStride] = {};
    uint8_t m_mapIndex = kNoIndex;
    std::atomic<uint8_t> m_destroyed{0};
    size_t m_systemBytes = 0;
    PageSource* m_pageSource;
};

} // namespace Kestle
