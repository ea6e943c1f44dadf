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
    // approximate when threads allocate from one allocator at once.
    int32_t LiveCount() const { return m_liveCount.load(std::memory_order_relaxed); }
    void AddLive(int32_t delta) {
        m_liveCount.store(m_liveCount.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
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

    std::atomic<int32_t> m_liveCount{0};
    uint8_t m_mapIndex = kNoIndex;
    std::atomic<uint8_t> m_destroyed{0};
    size_t m_systemBytes = 0;
    PageSource* m_pageSource;
};

} // namespace Kestle
