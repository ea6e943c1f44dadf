#include "kestle/memory/pageallocator.h"

#include "kestle/memory/pagesource.h"

#include <cstring>

namespace Kestle {

namespace {
constexpr size_t kPage = 4096;
size_t RoundToPages(size_t size) { return (size + kPage - 1) & ~(kPage - 1); }
} // namespace

PageAllocator::PageAllocator(PageSource* pageSource) : Allocator(pageSource) { RegisterWithMap(); }

PageAllocator::~PageAllocator() {
    BeginDestruction();
    ReleaseAllPages();
    UnregisterFromMap();
}

void* PageAllocator::Allocate(size_t size) {
    if (size == 0 || size > GetMaxBlockSize())
        return nullptr;
    return AllocatePages(nullptr, RoundToPages(size), PageSource::kReserve | PageSource::kCommit);
}

void* PageAllocator::AllocateAligned(size_t size, size_t alignment) {
    // Every block starts on a reservation boundary; larger alignments cannot be kept.
    if (size == 0 || size > GetMaxBlockSize() || alignment > GetPageSource()->GetAllocationGranularity())
        return nullptr;
    return AllocatePages(nullptr, RoundToPages(size), PageSource::kReserve | PageSource::kCommit | PageSource::kTopDown);
}

void* PageAllocator::Move(void* pointer, size_t size, uint32_t flags) {
    if (size == 0 || size > GetMaxBlockSize())
        return nullptr;
    PageQueryRecord rec{};
    if (!QueryPages(pointer, &rec) || rec.allocationBase != reinterpret_cast<uintptr_t>(pointer))
        return nullptr;
    void* fresh = AllocatePages(nullptr, RoundToPages(size), flags);
    if (!fresh)
        return nullptr;
    // The copy runs outside any lock: the block belongs to the caller.
    std::memcpy(fresh, pointer, size < rec.regionSize ? size : rec.regionSize);
    Free(pointer);
    return fresh;
}

void* PageAllocator::Reallocate(void* pointer, size_t size) {
    if (!pointer)
        return Allocate(size);
    return Move(pointer, size, PageSource::kReserve | PageSource::kCommit);
}

void* PageAllocator::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    if (!pointer)
        return AllocateAligned(size, alignment);
    if (alignment > GetPageSource()->GetAllocationGranularity())
        return nullptr;
    return Move(pointer, size, PageSource::kReserve | PageSource::kCommit);
}

void PageAllocator::Free(void* pointer) {
    if (pointer)
        FreePages(pointer, 0, PageSource::kRelease);
}

size_t PageAllocator::GetBlockSize(const void*, size_t* header, size_t* trailer) const {
    if (header)
        *header = 0;
    if (trailer)
        *trailer = 0;
    return 0;
}

} // namespace Kestle
