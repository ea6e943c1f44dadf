#include "kestle/memory/allocator.h"

#include "kestle/memory/memalloc.h"
#include "platform/vm/vm.h"

namespace Kestle {

uint32_t Allocator::NewLiveCounterIndex() {
    static std::atomic<uint32_t> next{0};
    return (1 + next.fetch_add(1, std::memory_order_relaxed) % kLiveCounters) * kLiveStride;
}

void* Allocator::operator new(size_t size) noexcept { return operator new(size, GetDefaultAllocator()); }

void* Allocator::operator new(size_t size, Allocator* from) noexcept {
    if (!from || !GetMemoryHook())
        return nullptr;
    return GetMemoryInterface()->Allocate(kKindObject, size, from, nullptr, nullptr, nullptr, 0, nullptr);
}

void Allocator::operator delete(void* pointer) noexcept { System::Memory::FreeObjectStorageAuto(pointer); }

void Allocator::operator delete(void* pointer, Allocator*) noexcept { System::Memory::FreeObjectStorageAuto(pointer); }

void Allocator::Destroy(uint32_t flags) {
    if (flags & kDestroyFree)
        delete this;
    else
        this->~Allocator();
}

bool Allocator::RegisterWithMap() {
    AllocatorMap* map = GetAllocatorMap();
    return map && map->Register(this);
}

void Allocator::BeginDestruction() {
    if (GetMemoryHook())
        GetMemoryInterface()->OnAllocatorDestroyed(this);
    else
        MarkDestroyed();
}

void Allocator::ReleaseAllPages() {
    if (AllocatorMap* map = GetAllocatorMap())
        map->ReleaseAll(this, m_pageSource);
}

void Allocator::UnregisterFromMap() {
    if (AllocatorMap* map = GetAllocatorMap())
        map->Unregister(this);
}

void* Allocator::AllocatePages(void* address, size_t size, uint32_t flags) {
    AllocatorMap* map = GetAllocatorMap();
    return map ? map->AllocatePages(address, size, flags, this, m_pageSource) : nullptr;
}

bool Allocator::FreePages(void* start, size_t size, uint32_t flags) {
    AllocatorMap* map = GetAllocatorMap();
    return map && map->FreePages(start, size, flags, this, m_pageSource);
}

bool Allocator::QueryPages(const void* address, PageQueryRecord* out) {
    AllocatorMap* map = GetAllocatorMap();
    return map && map->QueryPages(address, out, m_pageSource);
}

size_t Allocator::ApplicationAddressRange() {
    return Platform::Vm::kUserAddressEnd - Platform::Vm::kAllocationGranularity;
}

} // namespace Kestle
