#pragma once
// What the two fixed-size pools share: one block size, the bytes taken from the
// page source at a time, a lock and an alignment. A block carries no header.

#include "kestle/memory/allocator.h"
#include "kestle/thread/criticalsection.h"

namespace Kestle {

class PoolBase : public Allocator {
public:
    // The block size is the element size rounded up to the alignment.
    PoolBase(size_t size, size_t alignment, PageSource* pageSource);

    size_t GetMaxBlockSize() const override { return m_blockSize; }
    size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const override;
    size_t GetAlignment() const override { return m_alignment; }

    size_t BlockSize() const { return m_blockSize; }
    size_t ChunkSize() const { return m_chunkSize; }

protected:
    size_t m_blockSize;
    // One page of the source, or (block size / page size + 1) pages for blocks
    // larger than a page.
    size_t m_chunkSize;
    CriticalSection* m_lock;
    CriticalSection m_section;
    uint32_t m_alignment;
};

} // namespace Kestle
