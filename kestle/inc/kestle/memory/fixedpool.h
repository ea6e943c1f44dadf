#pragma once
// The plain pool, "Kestle Fixed32-Size Allocator": carves blocks from chunks of
// pages and keeps every chunk until it is destroyed. Heaps keep their bookkeeping
// records in one.

#include "kestle/memory/poolbase.h"

namespace Kestle {

class FixedPool : public PoolBase {
public:
    // Blocks are at least one pointer long: a free block holds the link to the next.
    FixedPool(size_t size, size_t alignment, PageSource* pageSource);
    ~FixedPool() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    const char* GetName() const override { return "Kestle Fixed32-Size Allocator"; }
    const char* GetVersion() const override { return "1.00"; }

private:
    char* m_cursor = nullptr;
    size_t m_bytesLeft = 0;
    void* m_freeHead = nullptr;
};

} // namespace Kestle
