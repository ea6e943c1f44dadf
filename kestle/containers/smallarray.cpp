#include "kestle/containers/smallarray.h"

#include "kestle/containers/containermemory.h"

#include <cstring>

namespace {
// The growth factor is the 32-bit float 1.333 (1.33299994468689...).
constexpr double kGrowthFactor = static_cast<double>(1.333f);
} // namespace

uint32_t SmallArray<void>::NextCapacity(uint32_t capacity) {
    const uint32_t next = capacity < 24 ? capacity + 4 : static_cast<uint32_t>(capacity * kGrowthFactor);
    return next < kMaxElements ? next : kMaxElements;
}

void* SmallArray<void>::AllocateStorage(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    if (n > kMaxElements)
        return nullptr;
    return Kestle::ContainerMemory::Allocate(size_t(n) * elementSize, hint);
}

void SmallArray<void>::ReplaceStorage(void* block, uint32_t capacity) {
    if (OwnsStorage() && m_data && m_data != block)
        Kestle::ContainerMemory::Free(m_data);
    m_data = block;
    m_control = (m_control & (kSizeMask | kKeptFlags)) | (capacity & kCapacityMask);
}

bool SmallArray<void>::Reserve(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    if (GetCapacity() >= n)
        return true;
    if (size_t(n) * elementSize == 0)
        return false;
    KV_CONTAINER_ASSERT(n <= kMaxElements);
    void* block = AllocateStorage(n, elementSize, hint);
    if (!block)
        return false;
    if (m_data)
        std::memcpy(block, m_data, size_t(GetSize()) * elementSize);
    ReplaceStorage(block, n);
    return true;
}

bool SmallArray<void>::ReserveMore(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    const uint32_t wanted = GetSize() + n;
    if (wanted > kMaxElements) {
        KV_CONTAINER_ASSERT(wanted <= kMaxElements);
        return false;
    }
    return Reserve(wanted, elementSize, hint);
}

bool SmallArray<void>::GrowForOneMore(uint32_t elementSize, Kestle::Allocator* hint) {
    const uint32_t capacity = GetCapacity();
    if (capacity >= GetSize() + 1)
        return true;
    const uint32_t next = NextCapacity(capacity);
    if (next > capacity)
        Reserve(next, elementSize, hint);
    const bool grown = GetCapacity() >= GetSize() + 1;
    KV_CONTAINER_ASSERT(grown);
    return grown;
}

uint32_t SmallArray<void>::PushBack32(uint32_t value, Kestle::Allocator* hint) {
    const uint32_t size = GetSize();
    if (!GrowForOneMore(4, hint))
        return size;
    static_cast<uint32_t*>(m_data)[size] = value;
    ForceSize(size + 1);
    return size + 1;
}

bool SmallArray<void>::InsertGap(uint32_t index, uint32_t elementSize, Kestle::Allocator* hint) {
    const uint32_t size = GetSize();
    if (!GrowForOneMore(elementSize, hint))
        return false;
    char* at = static_cast<char*>(GetAt(index, elementSize));
    std::memmove(at + elementSize, at, size_t(size - index) * elementSize);
    ForceSize(size + 1);
    return true;
}

bool SmallArray<void>::InsertGapN(uint32_t index, uint32_t count, uint32_t elementSize,
                                  Kestle::Allocator* hint) {
    const uint32_t size = GetSize();
    const uint32_t wanted = size + count;
    if (wanted > kMaxElements || !Reserve(wanted, elementSize, hint) || GetCapacity() < wanted) {
        KV_CONTAINER_ASSERT(!"InsertGapN could not reserve");
        return false;
    }
    if (count == 0)
        return true;
    char* at = static_cast<char*>(GetAt(index, elementSize));
    std::memmove(at + size_t(count) * elementSize, at, size_t(size - index) * elementSize);
    ForceSize(wanted);
    return true;
}

void SmallArray<void>::RemoveAt(uint32_t index, uint32_t elementSize) {
    const uint32_t size = GetSize();
    if (index + 1 < size) {
        char* at = static_cast<char*>(GetAt(index, elementSize));
        std::memmove(at, at + elementSize, size_t(size - index - 1) * elementSize);
    }
    ForceSize(size - 1);
}

void SmallArray<void>::RemoveAtUnordered(uint32_t index, uint32_t elementSize) {
    const uint32_t size = GetSize();
    if (index + 1 < size)
        std::memcpy(GetAt(index, elementSize), GetAt(size - 1, elementSize), elementSize);
    ForceSize(size - 1);
}

bool SmallArray<void>::RemoveValue(const void* value, uint32_t elementSize) {
    for (uint32_t i = 0, n = GetSize(); i < n; ++i) {
        if (std::memcmp(GetAt(i, elementSize), value, elementSize) == 0) {
            Remove(i, elementSize);
            return true;
        }
    }
    return false;
}

namespace {
// Index of the first element equal to value, four per step while more than four
// remain; size when absent.
uint32_t IndexOf32(const uint32_t* data, uint32_t size, uint32_t value) {
    uint32_t i = 0;
    for (; size - i > 4; i += 4) {
        if (data[i] == value)
            return i;
        if (data[i + 1] == value)
            return i + 1;
        if (data[i + 2] == value)
            return i + 2;
        if (data[i + 3] == value)
            return i + 3;
    }
    for (; i < size; ++i)
        if (data[i] == value)
            return i;
    return size;
}
} // namespace

bool SmallArray<void>::Contains(uint32_t value) const {
    const uint32_t size = GetSize();
    return IndexOf32(static_cast<const uint32_t*>(m_data), size, value) < size;
}

uint32_t* SmallArray<void>::Find(const uint32_t* value) const {
    uint32_t* data = static_cast<uint32_t*>(m_data);
    for (uint32_t i = 0, n = GetSize(); i < n; ++i)
        if (data[i] == *value)
            return data + i;
    return nullptr;
}

uint32_t* SmallArray<void>::EraseAtUnordered(uint32_t index) {
    RemoveAtUnordered(index, 4);
    return static_cast<uint32_t*>(m_data) + index;
}

uint32_t* SmallArray<void>::EraseAtOrdered(uint32_t index) {
    RemoveAt(index, 4);
    return static_cast<uint32_t*>(m_data) + index;
}

uint32_t* SmallArray<void>::EraseAt(uint32_t index) {
    Remove(index, 4);
    return static_cast<uint32_t*>(m_data) + index;
}

bool SmallArray<void>::RemoveValue32(const uint32_t* value) {
    const uint32_t size = GetSize();
    const uint32_t index = IndexOf32(static_cast<const uint32_t*>(m_data), size, *value);
    if (index >= size)
        return false;
    EraseAt(index);
    return true;
}

bool SmallArray<void>::CopyFrom(const SmallArray& other, uint32_t elementSize, Kestle::Allocator* hint) {
    if (&other == this)
        return true;
    const uint32_t n = other.GetSize();
    if (n == 0) {
        Clear();
        return true;
    }
    if (GetCapacity() < n) {
        void* block = AllocateStorage(n, elementSize, hint);
        KV_CONTAINER_ASSERT(block != nullptr);
        if (!block)
            return false;
        ResetSize();
        ReplaceStorage(block, n);
    }
    std::memcpy(m_data, other.m_data, size_t(n) * elementSize);
    ForceSize(n);
    return true;
}

bool SmallArray<void>::SetSizeUninit(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint) {
    if (n > kMaxElements || (n > GetCapacity() && (!Reserve(n, elementSize, hint) || GetCapacity() < n))) {
        KV_CONTAINER_ASSERT(!"SetSizeUninit could not reserve");
        return false;
    }
    ForceSize(n);
    return true;
}

bool SmallArray<void>::ResizeFill(uint32_t n, const void* value, uint32_t elementSize, Kestle::Allocator* hint) {
    const uint32_t old = GetSize();
    if (!SetSizeUninit(n, elementSize, hint))
        return false;
    for (uint32_t i = old; i < n; ++i)
        std::memcpy(GetAt(i, elementSize), value, elementSize);
    return true;
}

bool SmallArray<void>::ResizeFillInt(uint32_t n, uint32_t value, Kestle::Allocator* hint) {
    return ResizeFill(n, &value, 4, hint);
}

void SmallArray<void>::Clear() {
    FreeStorage();
    m_control &= kKeptFlags;
    m_data = nullptr;
}

void SmallArray<void>::FreeStorage() {
    if (OwnsStorage() && m_data)
        Kestle::ContainerMemory::Free(m_data);
}

bool SmallArray<void>::SetStorage(void* block, uint32_t size, uint32_t capacity, bool ownsStorage,
                                  bool ownsElements) {
    if (size > kMaxElements || capacity > kMaxElements) {
        KV_CONTAINER_ASSERT(size <= kMaxElements && capacity <= kMaxElements);
        return false;
    }
    if (block != m_data)
        FreeStorage();
    m_data = block;
    m_control = (m_control & kKeptFlags) | capacity | (size << kSizeShift) | (ownsStorage ? 0 : kStorageNotOwned) |
                (ownsElements ? 0 : kElementsNotOwned);
    return true;
}

bool SmallArray<void>::SetExternal(void* block, uint32_t n) { return SetStorage(block, n, n, false, false); }

void SmallArray<void>::SetSingleStorage(void* block) {
    if (block != m_data)
        FreeStorage();
    m_data = block;
    m_control = (m_control & kKeptFlags) | kStorageNotOwned | 1u;
}
