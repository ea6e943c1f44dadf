#include "kestle/memory/fixedpool.h"

#include "kestle/memory/asanpoison.h"
#include "kestle/memory/pagesource.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>

namespace Kestle {

FixedPool::FixedPool(size_t size, size_t alignment, PageSource* pageSource)
    : PoolBase(size < sizeof(void*) ? sizeof(void*) : size, alignment, pageSource) {
    RegisterWithMap();
}

FixedPool::~FixedPool() {
    BeginDestruction();
    {
        ScopedLock hold(m_lock);
        ReleaseAllPages();
        m_cursor = nullptr;
        m_bytesLeft = 0;
        m_freeHead = nullptr;
    }
    UnregisterFromMap();
}

void* FixedPool::Allocate(size_t) {
    ScopedLock hold(m_lock);
    if (void* block = m_freeHead) {
        KESTLE_UNPOISON(block, m_blockSize);
        std::memcpy(&m_freeHead, block, sizeof(void*));
        return block;
    }
    if (m_bytesLeft < m_blockSize) {
        const uint32_t flags = PageSource::kCommit | PageSource::kTopDown;
        void* chunk = AllocatePages(nullptr, m_chunkSize, flags);
        const size_t page = GetPageSource()->GetPageSize();
        if (!chunk && m_blockSize <= page) {
            // Refused: try once more with a single page, and keep to single pages
            // from now on. A block larger than a page cannot use that retry.
            chunk = AllocatePages(nullptr, page, flags);
            if (chunk)
                m_chunkSize = page;
        }
        if (chunk) {
            m_cursor = static_cast<char*>(chunk);
            m_bytesLeft = m_chunkSize;
            KESTLE_POISON(chunk, m_chunkSize);
        }
    }
    if (m_bytesLeft < m_blockSize)
        return nullptr;
    void* block = m_cursor;
    m_cursor += m_blockSize;
    m_bytesLeft -= m_blockSize;
    KESTLE_UNPOISON(block, m_blockSize);
    return block;
}

void* FixedPool::AllocateAligned(size_t size, size_t alignment) {
    return alignment > m_alignment ? nullptr : Allocate(size);
}

void* FixedPool::Reallocate(void* pointer, size_t size) {
    if (!pointer) {
        AddLive(1);
        return Allocate(size);
    }
    if (size == 0) {
        Free(pointer);
        AddLive(-1);
        return nullptr;
    }
    return pointer;
}

void* FixedPool::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    if (!pointer && alignment > m_alignment)
        return nullptr;
    return Reallocate(pointer, size);
}

void FixedPool::Free(void* pointer) {
    if (!pointer)
        return;
    ScopedLock hold(m_lock);
    std::memcpy(pointer, &m_freeHead, sizeof(void*));
    KESTLE_POISON(pointer, m_blockSize);
    m_freeHead = pointer;
}

} // namespace Kestle
