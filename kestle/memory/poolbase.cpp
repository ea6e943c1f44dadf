#include "kestle/memory/poolbase.h"

#include "kestle/memory/pagesource.h"

namespace Kestle {

PoolBase::PoolBase(size_t size, size_t alignment, PageSource* pageSource)
    : Allocator(pageSource), m_lock(&m_section), m_alignment(static_cast<uint32_t>(alignment ? alignment : 4)) {
    m_blockSize = (size + m_alignment - 1) & ~size_t(m_alignment - 1);
    if (m_blockSize == 0)
        m_blockSize = m_alignment;
    const size_t page = pageSource->GetPageSize();
    m_chunkSize = m_blockSize > page ? (m_blockSize / page + 1) * page : page;
}

size_t PoolBase::GetBlockSize(const void*, size_t* header, size_t* trailer) const {
    if (header)
        *header = 0;
    if (trailer)
        *trailer = 0;
    return m_blockSize;
}

} // namespace Kestle
