#pragma once
// A pointer array whose removed slots are reused, and the growth rule it shares
// with ItemArray.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

// Capacity 2 x capacity + 4 (16 from 0), old items copied, old buffer freed; false
// with nothing changed when the size overflows or memory runs out.
bool GrowBuffer(SmallObjectHeap* heap, uint32_t itemSize, void** buffer, uint32_t* capacity);

class SlotArray {
public:
    explicit SlotArray(SmallObjectHeap* heap = nullptr) : m_heap(heap) {}
    ~SlotArray() { Release(); }
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;

    bool Append(void* pointer);
    // Fills the first hole, else appends.
    bool Add(void* pointer);
    bool Remove(void* pointer);
    void Set(uint32_t index, void* pointer);
    uint32_t NextFree(uint32_t from) const;
    int32_t IndexOf(const void* pointer) const;
    void Release();

    void* At(uint32_t index) const { return index < length ? data[index] : nullptr; }

    void** data = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
    uint32_t firstFree = 0;

private:
    SmallObjectHeap* m_heap;
};

} // namespace Vesk
