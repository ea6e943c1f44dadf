#pragma once
// A growable array of fixed-size items (sizes rounded up to 4 bytes).

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

class ItemArray {
public:
    ItemArray() = default;
    ~ItemArray() { Release(); }
    ItemArray(const ItemArray&) = delete;
    ItemArray& operator=(const ItemArray&) = delete;

    // False when the first buffer cannot be had (the array stays empty and usable).
    bool Init(SmallObjectHeap* heap, uint32_t size, uint32_t initialCapacity);
    // A new uninitialised item; none when growing fails.
    void* AppendNew();
    void* AppendCopy(const void* item);
    void Release();

    void* At(uint32_t index) const { return index < count ? data + static_cast<uint64_t>(index) * itemSize : nullptr; }

    uint8_t* data = nullptr;
    uint32_t itemSize = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;

private:
    SmallObjectHeap* m_heap = nullptr;
    uint32_t m_copySize = 0; // the caller's item size, before rounding
};

} // namespace Vesk
