#include "kestle/containers/bigarray.h"

#include "kestle/containers/containermemory.h"

#include <cstring>

uint32_t BigArray<void>::NextCapacity(uint32_t capacity) {
    const uint64_t next = capacity < 16 ? uint64_t(capacity) + 4 : uint64_t(capacity) * 3 / 2;
    return next < kMaxElements ? uint32_t(next) : kMaxElements;
}

void* BigArray<void>::AllocateStorage(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    if (n > kMaxElements)
        return nullptr;
    return Kestle::ContainerMemory::Allocate(size_t(n) * elementSize, hint);
}

bool BigArray<void>::Reserve(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    if (GetCapacity() >= n)
        return true;
    if (size_t(n) * elementSize == 0)
        return false;
    KV_CONTAINER_ASSERT(n <= kMaxElements);
    void* block = AllocateStorage(n, elementSize, hint);
    if (!block)
        return false;
    if (m_data)
        std::memcpy(block, m_data, size_t(m_size) * elementSize);
    SetStorage(block, m_size, n, true, true);
    return true;
}

bool BigArray<void>::ReserveMore(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    const uint64_t wanted = uint64_t(m_size) + n;
    if (wanted > kMaxElements) {
        KV_CONTAINER_ASSERT(wanted <= kMaxElements);
        return false;
    }
    return Reserve(uint32_t(wanted), elementSize, hint);
}

bool BigArray<void>::GrowForOneMore(uint32_t elementSize, Kestle::Allocator* hint) {
    const uint32_t capacity = GetCapacity();
    if (uint64_t(capacity) >= uint64_t(m_size) + 1)
        return true;
    const uint32_t next = NextCapacity(capacity);
    if (next > capacity)
        Reserve(next, elementSize, hint);
    const bool grown = uint64_t(GetCapacity()) >= uint64_t(m_size) + 1;
    KV_CONTAINER_ASSERT(grown);
    return grown;
}

uint32_t BigArray<void>::PushBack(const void* value, uint32_t elementSize, Kestle::Allocator* hint) {
    // The value may live in the block that growth replaces.
    unsigned char local[64];
    const bool copied = elementSize <= sizeof(local);
    if (copied)
        std::memcpy(local, value, elementSize);
    void* oldData = m_data;
    const uint32_t size = m_size;
    if (!GrowForOneMore(elementSize, hint))
        return size;
    if (!copied && m_data != oldData && value >= oldData &&
        static_cast<const char*>(value) < static_cast<const char*>(oldData) + size_t(size) * elementSize)
        value = static_cast<char*>(m_data) + (static_cast<const char*>(value) - static_cast<const char*>(oldData));
    std::memcpy(GetAt(size, elementSize), copied ? local : value, elementSize);
    m_size = size + 1;
    return m_size;
}

void BigArray<void>::RemoveAt(uint32_t index, uint32_t elementSize) {
    if (index + 1 < m_size) {
        char* at = static_cast<char*>(GetAt(index, elementSize));
        std::memmove(at, at + elementSize, size_t(m_size - index - 1) * elementSize);
    }
    --m_size;
}

void BigArray<void>::RemoveAtUnordered(uint32_t index, uint32_t elementSize) {
    if (index + 1 < m_size)
        std::memcpy(GetAt(index, elementSize), GetAt(m_size - 1, elementSize), elementSize);
    --m_size;
}

bool BigArray<void>::RemoveValue(const void* value, uint32_t elementSize) {
    for (uint32_t i = 0; i < m_size; ++i) {
        if (std::memcmp(GetAt(i, elementSize), value, elementSize) == 0) {
            Remove(i, elementSize);
            return true;
        }
    }
    return false;
}

bool BigArray<void>::CopyFrom(const BigArray& other, uint32_t elementSize, Kestle::Allocator* hint) {
    if (&other == this)
        return true;
    const uint32_t n = other.m_size;
    if (n == 0)
        return SetStorage(nullptr, 0, 0, true, true);
    if (GetCapacity() < n) {
        void* block = AllocateStorage(n, elementSize, hint);
        KV_CONTAINER_ASSERT(block != nullptr);
        if (!block)
            return false;
        SetStorage(block, 0, n, true, true);
    }
    std::memcpy(m_data, other.m_data, size_t(n) * elementSize);
    m_size = n;
    return true;
}

bool BigArray<void>::SetStorage(void* block, uint32_t size, uint32_t capacity, bool ownsStorage, bool ownsElements) {
    if (capacity > kMaxElements) {
        KV_CONTAINER_ASSERT(capacity <= kMaxElements);
        return false;
    }
    if (block != m_data)
        FreeStorageIfOwned();
    m_data = block;
    m_size = size;
    m_control = capacity | (ownsStorage ? kOwnsStorage : 0) | (ownsElements ? kOwnsElements : 0) |
                (m_control & kKeepOrder);
    return true;
}

void BigArray<void>::FreeStorageIfOwned() {
    if (OwnsStorage() && m_data)
        Kestle::ContainerMemory::Free(m_data);
}
