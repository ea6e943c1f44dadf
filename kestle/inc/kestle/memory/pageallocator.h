#pragma once
// "Kestle Page Allocator": each block is its own reservation of whole pages,
// recorded only in the address map. No lock of its own: the map's lock serialises
// every request.

#include "kestle/memory/allocator.h"

namespace Kestle {

class PageAllocator : public Allocator {
public:
    explicit PageAllocator(PageSource* pageSource);
    ~PageAllocator() override;

    void* Allocate(size_t size) override;
    void* AllocateAligned(size_t size, size_t alignment) override;
    void* Reallocate(void* pointer, size_t size) override;
    void* ReallocateAligned(void* pointer, size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    size_t GetMaxBlockSize() const override { return ApplicationAddressRange(); }
    // The size of a block is known only to the address map.
    size_t GetBlockSize(const void* pointer, size_t* header, size_t* trailer) const override;
    size_t GetAlignment() const override { return 4096; }
    const char* GetName() const override { return "Kestle Page Allocator"; }

private:
    void* Move(void* pointer, size_t size, uint32_t flags);
};

} // namespace Kestle
