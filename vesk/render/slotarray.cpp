#include "vesk/render/slotarray.h"

#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

bool GrowBuffer(SmallObjectHeap* heap, uint32_t itemSize, void** buffer, uint32_t* capacity) {
    const uint64_t grown = *capacity == 0 ? 16 : 2ull * *capacity + 4;
    const uint64_t bytes = grown * itemSize;
    if (itemSize == 0 || grown > UINT32_MAX || bytes > UINT32_MAX)
        return false;
    void* fresh = PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(bytes));
    if (fresh == nullptr)
        return false;
    if (*buffer != nullptr) {
        std::memcpy(fresh, *buffer, static_cast<size_t>(*capacity) * itemSize);
        PlayerMemory::Free(*buffer);
    }
    *buffer = fresh;
    *capacity = static_cast<uint32_t>(grown);
    return true;
}

bool SlotArray::Append(void* pointer) {
    if (length == capacity) {
        void* buffer = data;
        if (!GrowBuffer(m_heap, sizeof(void*), &buffer, &capacity))
            return false;
        data = static_cast<void**>(buffer);
    }
    data[length] = pointer;
    if (firstFree == length)
        ++firstFree;
    ++length;
    return true;
}

bool SlotArray::Add(void* pointer) {
    if (firstFree < length) {
        data[firstFree] = pointer;
        firstFree = NextFree(firstFree + 1);
        return true;
    }
    return Append(pointer);
}

bool SlotArray::Remove(void* pointer) {
    const int32_t index = IndexOf(pointer);
    if (index < 0)
        return false;
    const uint32_t at = static_cast<uint32_t>(index);
    data[at] = nullptr;
    if (at + 1 == length)
        --length;
    if (firstFree > at)
        firstFree = at;
    return true;
}

void SlotArray::Set(uint32_t index, void* pointer) {
    if (index >= length)
        return;
    data[index] = pointer;
    if (index == firstFree && pointer != nullptr)
        firstFree = NextFree(index + 1);
}

uint32_t SlotArray::NextFree(uint32_t from) const {
    for (uint32_t i = from; i < length; ++i)
        if (data[i] == nullptr)
            return i;
    return length;
}

int32_t SlotArray::IndexOf(const void* pointer) const {
    for (uint32_t i = 0; i < length; ++i)
        if (data[i] == pointer)
            return static_cast<int32_t>(i);
    return -1;
}

void SlotArray::Release() {
    PlayerMemory::Free(data);
    data = nullptr;
    capacity = 0;
    length = 0;
    firstFree = 0;
}

} // namespace Vesk
