#include "kestle/memory/memalloc.h"

#include "kestle/memory/pagesource.h"

#include <cstring>

namespace Kestle::MemoryGlobals {
AllocatorMap* allocatorMap = nullptr;
SystemPageSource* systemPageSource = nullptr;
Allocator* defaultAllocator = nullptr;
} // namespace Kestle::MemoryGlobals

namespace System::Memory {

Kestle::Allocator* DefaultHeap = nullptr;
Kestle::Allocator* SmallPools[kSmallPoolCount] = {};
Kestle::Allocator* LoadHeap = nullptr;
Kestle::Allocator* ReserveHeap = nullptr;
Kestle::Allocator* DirectHeap = nullptr;
Kestle::Allocator* LargeBlockHeap = nullptr;
Kestle::Allocator* ObjectHeap = nullptr;
Kestle::Allocator* PageAllocator = nullptr;

void* AllocateArray(size_t count, size_t elementSize, Kestle::Allocator* preferred) {
    size_t size = 0;
    if (__builtin_mul_overflow(count, elementSize, &size) || size == 0)
        return nullptr;
    return Kestle::GetMemoryInterface()->Allocate(Kestle::kKindRaw, size,
                                                  SelectAllocator(size, kDefaultAlignment, preferred), nullptr,
                                                  nullptr, nullptr, 0, nullptr);
}

void FreeObjectStorage(void* pointer, Kestle::Allocator* owner, uint32_t line, const char* file) {
    if (pointer)
        Kestle::GetMemoryInterface()->Free(Kestle::kKindObjectDelete, pointer, owner, line, file);
}

void FreeObjectStorageAuto(void* pointer, uint32_t line, const char* file) {
    if (pointer)
        Kestle::GetMemoryInterface()->Free(Kestle::kKindObjectDelete, pointer, Kestle::FindAllocator(pointer), line,
                                           file);
}

Kestle::Allocator* GetBlockInfo(const void* pointer, size_t* payload, size_t* header, size_t* trailer) {
    size_t h = 0, t = 0, usable = 0;
    Kestle::Allocator* owner = nullptr;
    if (pointer) {
        owner = Kestle::FindAllocator(pointer);
        usable = Kestle::GetMemoryInterface()->GetBlockInfo(pointer, owner, &h, &t);
    }
    if (payload)
        *payload = usable > h + t ? usable - h - t : 0;
    if (header)
        *header = h;
    if (trailer)
        *trailer = t;
    return owner;
}

namespace {

// Bytes of the old block that a move may copy: the payload, or for a page run
// (which reports no size of its own) the run's end minus the pointer.
size_t MovableExtent(const void* pointer, Kestle::Allocator* owner, size_t payload) {
    if (payload != 0 || !owner)
        return payload;
    Kestle::PageQueryRecord rec{};
    if (!Kestle::GetAllocatorMap()->QueryPages(pointer, &rec, owner->GetPageSource()) || rec.allocationBase == 0 ||
        rec.regionSize == SIZE_MAX)
        return 0;
    const uintptr_t end = rec.allocationBase + rec.regionSize;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    return end > p ? end - p : 0;
}

void* Move(Kestle::Allocator* target, void* pointer, size_t size, size_t alignment, bool aligned, uint32_t line,
           const char* file) {
    Kestle::MemoryInterface* mi = Kestle::GetMemoryInterface();
    if (!pointer) {
        return aligned ? mi->AllocateAligned(Kestle::kKindRaw, size, alignment, target, nullptr, nullptr, nullptr,
                                             line, file)
                       : mi->Allocate(Kestle::kKindRaw, size, target, nullptr, nullptr, nullptr, line, file);
    }
    size_t payload = 0;
    Kestle::Allocator* owner = GetBlockInfo(pointer, &payload, nullptr, nullptr);
    if (owner == target) {
        return aligned ? mi->ReallocateAligned(pointer, size, alignment, target, line, file)
                       : mi->Reallocate(pointer, size, target, line, file);
    }
    const size_t extent = MovableExtent(pointer, owner, payload);
    void* fresh = aligned ? mi->AllocateAligned(Kestle::kKindRaw, size, alignment, target, nullptr, nullptr, nullptr,
                                                line, file)
                          : mi->Allocate(Kestle::kKindRaw, size, target, nullptr, nullptr, nullptr, line, file);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, pointer, size < extent ? size : extent);
    mi->Free(Kestle::kKindRawFree, pointer, owner, line, file);
    return fresh;
}

} // namespace

void* Reallocate(Kestle::Allocator* target, void* pointer, size_t size, const char* file, uint32_t line) {
    return Move(target, pointer, size, 0, false, line, file);
}

void* ReallocateAligned(Kestle::Allocator* target, void* pointer, size_t size, size_t alignment, const char* file,
                        uint32_t line) {
    return Move(target, pointer, size, alignment, true, line, file);
}

void* ReallocateDefault(void* pointer, size_t size, const char* file, uint32_t line) {
    return Reallocate(SelectAllocator(size, kDefaultAlignment, DefaultHeap), pointer, size, file, line);
}

void* ReallocateAlignedDefault(void* pointer, size_t size, size_t alignment, uint32_t line, const char* file) {
    return ReallocateAligned(SelectAllocator(size, alignment, DefaultHeap), pointer, size, alignment, file, line);
}

} // namespace System::Memory
