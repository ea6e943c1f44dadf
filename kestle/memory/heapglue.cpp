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

bool ReleaseRuns(Allocator* heap, char* base, size_t size) {
    char* end = base + size;
    while (base < end) {
        PageQueryRecord record;
        if (!QueryPages(heap, base, &record) || record.allocationBase != reinterpret_cast<uintptr_t>(base))
            return false;
        // The run's length comes from the map, not from the source's region size.
        char* next = base;
        size_t length = 0;
        AllocatorMap* map = GetAllocatorMap();
        do {
            length += AllocatorMap::kMapPageSize;
            next += AllocatorMap::kMapPageSize;
        } while (next < end && (map->PageByte(reinterpret_cast<uintptr_t>(next) - AllocatorMap::kMapPageSize) &
                                AllocatorMap::kLastPage) == 0);
        if (!map->FreePages(base, 0, PageSource::kRelease, heap, heap->GetPageSource()))
            return false;
        base += length;
    }
    return true;
}

char* RunStart(Allocator* heap, const void* address) {
    PageQueryRecord record;
    if (!QueryPages(heap, address, &record))
        return nullptr;
    return reinterpret_cast<char*>(record.allocationBase);
}

void Poison(void* start, size_t length) { KESTLE_POISON(start, length); }

void Unpoison(void* start, size_t length) { KESTLE_UNPOISON(start, length); }

void Corrupted(Allocator* heap, const void* pointer) {
    std::fprintf(stderr, "%s %s: block %p is not in use (double free or foreign pointer)\n", heap->GetName(),
                 heap->GetVersion(), pointer);
    std::abort();
}

} // namespace Kestle::HeapGlue
