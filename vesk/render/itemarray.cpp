#include "vesk/render/itemarray.h"

#include "vesk/render/slotarray.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

bool ItemArray::Init(SmallObjectHeap* heap, uint32_t size, uint32_t initialCapacity) {
    Release();
    m_heap = heap;
    m_copySize = size;
    itemSize = size > UINT32_MAX - 3 ? 0 : (size + 3) & ~3u;
    if (initialCapacity == 0 || itemSize == 0)
        return itemSize != 0;
    const uint64_t bytes = static_cast<uint64_t>(initialCapacity) * itemSize;
    if (bytes > UINT32_MAX)
        return false;
    data = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(bytes)));
    if (data == nullptr)
        return false;
    capacity = initialCapacity;
    return true;
}

void* ItemArray::AppendNew() {
    if (itemSize == 0)
        return nullptr;
    if (count == capacity) {
        void* buffer = data;
        if (!GrowBuffer(m_heap, itemSize, &buffer, &capacity))
            return nullptr;
        data = static_cast<uint8_t*>(buffer);
    }
    return data + static_cast<uint64_t>(count++) * itemSize;
}

void* ItemArray::AppendCopy(const void* item) {
    void* slot = AppendNew();
    if (slot != nullptr)
        std::memcpy(slot, item, m_copySize);
    return slot;
}

void ItemArray::Release() {
    PlayerMemory::Free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}

} // namespace Vesk
