#include "kestle/memory/heapglue.h"

#include "kestle/memory/allocator.h"
#include "kestle/memory/allocatormap.h"
#include "kestle/memory/asanpoison.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/pagesource.h"

#include <cstdio>
#include <cstdlib>


namespace Kestle::HeapGlue {

size_t PageSize(PageSource* source) { return source->GetPageSize(); }
size_t Granularity(PageSource* source) { return source->GetAllocationGranularity(); }
bool AcceptsTopDown(PageSource* source) { return source->IsValidFlags(PageSource::kTopDown); }

bool QueryPages(Allocator* heap, const void* address, PageQueryRecord* out) {
    return GetAllocatorMap()->QueryPages(address, out, heap->GetPageSource());
}

char* RunEnd(Allocator* heap, const void* address) {
    AllocatorMap* map = GetAllocatorMap();
    uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(AllocatorMap::kMapPageSize - 1);
    const uint8_t index = heap->MapIndex();
    for (;;) {
        const uint8_t b = map->PageByte(page);
        if (b == AllocatorMap::kNoOwner || (b & AllocatorMap::kIndexMask) != index)
            return nullptr;
        page += AllocatorMap::kMapPageSize;
        if (b & AllocatorMap::kLastPage)
            return reinterpret_cast<char*>(page);
    }
}

bool ReleaseRuns(Allocator* heap, char* base, size_t size) {
    char* end = base + size;
    AllocatorMap* map = GetAllocatorMap();
    while (base < end) {
        if (RunStart(heap, base) != base)
            return false;
        char* runEnd = RunEnd(heap, base);
        if (runEnd == nullptr || !map->FreePages(base, 0, PageSource::kRelease, heap, heap->GetPageSource()))
            return false;
        base = runEnd;
    }
    return true;
}

char* RunStart(Allocator* heap, const void* address) {
    PageQueryRecord record;
    if (!QueryPages(heap, address, &record))
        return nullptr;
    return reinterpret_cast<char*>(record.allocationBase);
}

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
void Poison(void* start, size_t length) { KESTLE_POISON(start, length); }

void Unpoison(void* start, size_t length) { KESTLE_UNPOISON(start, length); }

bool IsFreed(const void* block) { return __asan_address_is_poisoned(block) != 0; }

void MarkBlock(void* block, size_t usable) {
    KESTLE_UNPOISON(block, usable);
    KESTLE_POISON(static_cast<char*>(block) + usable, sizeof(size_t));
}
#endif

void Corrupted(Allocator* heap, const void* pointer) {
    std::fprintf(stderr, "%s %s: block %p is not in use (double free or foreign pointer)\n", heap->GetName(),
                 heap->GetVersion(), pointer);
    std::abort();
}

} // namespace Kestle::HeapGlue
