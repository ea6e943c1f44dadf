#pragma once
// General heap, boundary-tagged design version 2.8.3: small bins of exact size,
// bitwise tree bins for large chunks, a designated victim, a top chunk and a list of
// segments. All system memory comes through the address map in units of 64 KB;
// chunks of 256 KB and more are mapped directly. Every operation runs under the
// heap's critical section, so any thread may free any block of the heap.

#include "kestle/memory/allocator.h"
#include "kestle/memory/fixedpool.h"
#include "kestle/thread/criticalsection.h"

#include <cstddef>
#include <cstdint>

namespace Kestle {

class DLHeap283 : public Allocator {
public:
    explicit DLHeap283(PageSource* source);
    ~DLHeap283() override;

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
    size_t GetChunkOverhead() const override;
    size_t GetChunkAlignment() const override;
    void Trim() override;
    uint32_t Extension(uintptr_t value) override;
    uint32_t ReleaseUnused(uintptr_t value) override;
    void SetTrimOnFree(bool flag) override;

    // Bytes of system memory the heap holds, and the most it ever held.
    size_t Footprint();
    size_t MaxFootprint();
    // Number of segments (directly mapped chunks are not segments).
    size_t SegmentCount();

    struct Chunk {
        size_t prevFoot; // size of the previous chunk when it is free; mapping offset for mapped chunks
        size_t head;     // size and in-use bits
        Chunk* fd;
        Chunk* bk;
    };
    struct TreeChunk {
        size_t prevFoot;
        size_t head;
        TreeChunk* fd;
        TreeChunk* bk;
        TreeChunk* child[2];
        TreeChunk* parent;
        uint32_t index;
    };
    struct Segment {
        char* base;
        size_t size;
        Segment* next;
        uint32_t flags;
    };

    static constexpr uint32_t kSmallBins = 32;
    static constexpr uint32_t kTreeBins = 32;

private:
    // Internal forms run with the lock held.
    void* InternalMalloc(size_t bytes);
    void InternalFree(void* mem);
    void* InternalMemalign(size_t alignment, size_t bytes);
    Chunk* ResizeInPlace(Chunk* p, size_t nb);
    void* ReallocateLocked(void* pointer, size_t size, size_t alignment);

    void* SysAlloc(size_t nb);
    void* MapChunk(size_t nb);
    void* PrependAlloc(char* newbase, char* oldbase, size_t nb);
    void AddSegment(char* tbase, size_t tsize);
    size_t SysTrim(size_t pad);
    size_t ReleaseUnusedSegments();
    bool TryReleaseSegment(Chunk* p, size_t psize);
    bool ReleaseSegmentPages(Segment* sp);
    Segment* SegmentHolding(char* address);

    void InitTop(Chunk* p, size_t psize);
    void InitBins();
    void InsertSmallChunk(Chunk* p, size_t size);
    void UnlinkSmallChunk(Chunk* p, size_t size);
    void UnlinkFirstSmallChunk(Chunk* b, Chunk* p, uint32_t index);
    void InsertLargeChunk(TreeChunk* x, size_t size);
    void UnlinkLargeChunk(TreeChunk* x);
    void InsertChunk(Chunk* p, size_t size);
    void UnlinkChunk(Chunk* p, size_t size);
    void ReplaceDesignatedVictim(Chunk* p, size_t size);
    void* TreeMallocSmall(size_t nb);
    void* TreeMallocLarge(size_t nb);

    // System memory through the address map.
    char* SysMap(size_t size, uint32_t flags);
    bool SysRelease(char* base, size_t size);
    Segment* NewSegmentRecord();
    void FreeSegmentRecord(Segment* sp);

    // Parameters.
    size_t m_magic = 0;
    size_t m_pageSize = 0;
    size_t m_granularity = 0;
    size_t m_mmapThreshold = 0;
    size_t m_trimThreshold = 0;
    uint32_t m_defaultFlags = 0;
    size_t m_segmentReleaseThreshold = 0;

    // State.
    uint32_t m_smallMap = 0;
    uint32_t m_treeMap = 0;
    size_t m_dvSize = 0;
    size_t m_topSize = 0;
    char* m_leastAddress = nullptr;
    Chunk* m_dv = nullptr;
    Chunk* m_top = nullptr;
    size_t m_trimCheck = 0;
    Chunk m_smallBins[kSmallBins + 1];
    TreeChunk* m_treeBins[kTreeBins];
    size_t m_footprint = 0;
    size_t m_maxFootprint = 0;
    uint32_t m_flags = 0;
    Segment* m_segments = nullptr; // first entry holds the top

    mutable CriticalSection m_lock;
    CriticalSection m_initLock;
    FixedPool m_records; // segment records, kept apart from the segments
};

} // namespace Kestle
