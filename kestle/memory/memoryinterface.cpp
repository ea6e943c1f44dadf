#include "kestle/memory/memoryinterface.h"

#include "kestle/memory/allocator.h"
#include "kestle/memory/memhook.h"

namespace Kestle {

void* MemoryInterface::Allocate(uint32_t kind, size_t size, Allocator* allocator, void* reserved, const char* tag,
                                const char* type, uint32_t line, const char* file) {
    return m_below ? m_below->Allocate(kind, size, allocator, reserved, tag, type, line, file) : nullptr;
}

void* MemoryInterface::AllocateAligned(uint32_t kind, size_t size, size_t alignment, Allocator* allocator,
                                       void* reserved, const char* tag, const char* type, uint32_t line,
                                       const char* file) {
    return m_below ? m_below->AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file)
                   : nullptr;
}

void* MemoryInterface::Reallocate(void* pointer, size_t size, Allocator* allocator, uint32_t line,
                                  const char* file) {
    return m_below ? m_below->Reallocate(pointer, size, allocator, line, file) : nullptr;
}

void* MemoryInterface::ReallocateAligned(void* pointer, size_t size, size_t alignment, Allocator* allocator,
                                         uint32_t line, const char* file) {
    return m_below ? m_below->ReallocateAligned(pointer, size, alignment, allocator, line, file) : nullptr;
}

void MemoryInterface::Free(uint32_t kind, void* pointer, Allocator* allocator, uint32_t line, const char* file) {
    if (m_below)
        m_below->Free(kind, pointer, allocator, line, file);
}

uint32_t MemoryInterface::QueryAllocator(Allocator* allocator, uintptr_t a, uintptr_t b) {
    return m_below ? m_below->QueryAllocator(allocator, a, b) : 0;
}

uint32_t MemoryInterface::ReleaseUnused(uintptr_t value, Allocator* allocator, uintptr_t a, uintptr_t b) {
    return m_below ? m_below->ReleaseUnused(value, allocator, a, b) : 0;
}

size_t MemoryInterface::GetBlockInfo(const void* pointer, Allocator* allocator, size_t* header, size_t* trailer) {
    return m_below ? m_below->GetBlockInfo(pointer, allocator, header, trailer) : 0;
}

size_t MemoryInterface::GetOverhead(size_t alignment) { return m_below ? m_below->GetOverhead(alignment) : 0; }

void MemoryInterface::PushScope(const char* name) {
    if (m_below)
        m_below->PushScope(name);
}

void MemoryInterface::PopScope() {
    if (m_below)
        m_below->PopScope();
}

void MemoryInterface::Marker(const char* name) {
    if (m_below)
        m_below->Marker(name);
}

void MemoryInterface::OnAllocatorDestroyed(Allocator* allocator) {
    if (m_below)
        m_below->OnAllocatorDestroyed(allocator);
}

void MemoryInterface::InsertAbove(MemoryInterface* below) {
    if (!below) {
        if (m_owner) {
            m_below = m_owner->Active();
            if (m_below)
                m_below->m_above = this;
            m_above = nullptr;
            m_owner->SetActive(this);
        }
        return;
    }
    if (!m_owner)
        m_owner = below->m_owner;
    m_above = below->m_above;
    m_below = below;
    if (m_above)
        m_above->m_below = this;
    below->m_above = this;
    if (m_owner && m_owner->Active() == below)
        m_owner->SetActive(this);
}

void MemoryInterface::Remove() {
    if (m_above)
        m_above->m_below = m_below;
    if (m_below)
        m_below->m_above = m_above;
    if (m_owner && m_owner->Active() == this)
        m_owner->SetActive(m_below);
    m_above = nullptr;
    m_below = nullptr;
    m_owner = nullptr;
}

void* CountingInterface::Allocate(uint32_t, size_t size, Allocator* allocator, void*, const char*, const char*,
                                  uint32_t, const char*) {
    if (!allocator)
        return nullptr;
    allocator->AddLive(1);
    return allocator->Allocate(size);
}

void* CountingInterface::AllocateAligned(uint32_t, size_t size, size_t alignment, Allocator* allocator, void*,
                                         const char*, const char*, uint32_t, const char*) {
    if (!allocator)
        return nullptr;
    allocator->AddLive(1);
    return allocator->AllocateAligned(size, alignment);
}

void* CountingInterface::Reallocate(void* pointer, size_t size, Allocator* allocator, uint32_t, const char*) {
    return allocator ? allocator->Reallocate(pointer, size) : nullptr;
}

void* CountingInterface::ReallocateAligned(void* pointer, size_t size, size_t alignment, Allocator* allocator,
                                           uint32_t, const char*) {
    return allocator ? allocator->ReallocateAligned(pointer, size, alignment) : nullptr;
}

void CountingInterface::Free(uint32_t, void* pointer, Allocator* allocator, uint32_t, const char*) {
    if (!allocator)
        return;
    allocator->Free(pointer);
    allocator->AddLive(-1);
}

uint32_t CountingInterface::QueryAllocator(Allocator* allocator, uintptr_t, uintptr_t) {
    return allocator ? allocator->Extension(0) : 0;
}

uint32_t CountingInterface::ReleaseUnused(uintptr_t value, Allocator* allocator, uintptr_t, uintptr_t) {
    return allocator ? allocator->ReleaseUnused(value) : 0;
}

size_t CountingInterface::GetBlockInfo(const void* pointer, Allocator* allocator, size_t* header, size_t* trailer) {
    if (!allocator) {
        if (header)
            *header = 0;
        if (trailer)
            *trailer = 0;
        return 0;
    }
    return allocator->GetBlockSize(pointer, header, trailer);
}

void CountingInterface::OnAllocatorDestroyed(Allocator* allocator) {
    if (allocator)
        allocator->MarkDestroyed();
}

} // namespace Kestle
