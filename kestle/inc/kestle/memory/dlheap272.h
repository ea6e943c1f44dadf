#pragma once
// General heap, boundary-tagged design version 2.7.2: fast bins for small chunks,
// an unsorted bin, exact-size small bins and sorted large bins, and a top chunk
// that grows through the heap base's break emulation; chunks of 256 KB and more
// are mapped directly. Every operation runs under the heap's critical section.

#include "kestle/memory/heapbase.h"
#include "kestle/thread/criticalsection.h"

#include <cstddef>
#include <cstdint>

namespace Kestle {

class DLHeap272 : public HeapBase {
public:
    explicit DLHeap272(PageSource* source);
    ~DLHeap272() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    size_t GetMaxBlockSize() const override;
    size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const override;
    size_t GetAlignment() const override;
    const char* GetName() const override;
    const char* GetVersion() const override;

    // Summary of the heap's state.
    struct MallocInfo {
        size_t arena;    // bytes obtained through the break
        size_t ordblks;  // free chunks outside the fast bins
        size_t smblks;   // chunks in the fast bins
        size_t hblks;    // directly mapped chunks
        size_t hblkhd;   // bytes in directly mapped chunks
        size_t usmblks;  // most bytes the heap ever held
        size_t fsmblks;  // bytes in the fast bins
        size_t uordblks; // bytes in use (break memory)
        size_t fordblks; // free bytes (break memory)
        size_t keepcost; // bytes the top could give back
    };

    // Settings for Options.
    static constexpr int kMaxFast = 1;
    static constexpr int kTrimThreshold = -1;
    static constexpr int kTopPad = -2;
    static constexpr int kMmapThreshold = -3;
    static constexpr int kMmapMax = -4;

    void* Calloc(size_t count, size_t size);
    void* Valloc(size_t size);
    void* Pvalloc(size_t size);
    // Count blocks of one size (cleared) or of the given sizes, carved from one
    // chunk; each may be freed alone. With a null array the pointer array is
    // allocated with them.
    void** IndependentCalloc(size_t count, size_t size, void** chunks);
    void** IndependentComalloc(size_t count, const size_t* sizes, void** chunks);
    // Gives back the top beyond pad bytes; true when something went back.
    bool TrimTo(size_t pad);
    size_t UsableSize(const void* pointer);
    MallocInfo Info();
    // 1 when the setting was taken, 0 when it was refused.
    int Options(int parameter, int value);
    // Prints the heap's and the address space's statistics to standard error.
    void PrintStatistics();

    struct Chunk {
        size_t prevSize;
        size_t size;
        Chunk* fd;
        Chunk* bk;
    };

    static constexpr uint32_t kBins = 128;
    static constexpr uint32_t kFastBins = 11;
    static constexpr uint32_t kBinMapSize = kBins / 32;

private:
    void* InternalMalloc(size_t bytes);
    void InternalFree(void* mem);
    void* InternalMemalign(size_t alignment, size_t bytes);
    void* InternalRealloc(void* oldmem, size_t bytes);
    void** InternalComalloc(size_t count, const size_t* sizes, int opts, void** chunks);
    void Consolidate();
    size_t UsableSizeLocked(const void* pointer) const;
    void MarkHandedOut(void* mem) const;
    void InitState();
    void* SysMalloc(size_t nb);
    bool SysTrim(size_t pad);
    MallocInfo InfoLocked();
    void SetMaxFast(size_t request);
    Chunk* Bin(uint32_t i) { return &m_bins[i]; }

    size_t m_maxFast = 0;
    bool m_haveFastChunks = false;
    bool m_initialized = false;
    Chunk* m_fastBins[kFastBins];
    Chunk* m_top = nullptr;
    Chunk* m_lastRemainder = nullptr;
    Chunk m_bins[kBins];
    uint32_t m_binMap[kBinMapSize];

    size_t m_trimThreshold;
    size_t m_topPad;
    size_t m_mmapThreshold;
    int m_nMmaps = 0;
    int m_nMmapsMax;
    int m_maxNMmaps = 0;
    size_t m_mmappedMem = 0;
    size_t m_sbrkedMem = 0;
    size_t m_maxSbrkedMem = 0;
    size_t m_maxMmappedMem = 0;
    size_t m_maxTotalMem = 0;
    // The initial top: a zero-sized chunk that makes the first request grow the heap.
    Chunk m_initialTop;

    mutable CriticalSection m_lock;
};

} // namespace Kestle
