#pragma once
// A growable array of shared strings. Elements are moved bitwise when the
// block grows; their share counts do not change.

#include "kestle/containers/sharedstring.h"

#include <cstdint>

namespace Kestle {

class Allocator;

class StringArray {
public:
    // Null takes the framework's default allocator.
    explicit StringArray(Allocator* hint = nullptr);
    ~StringArray() { Destroy(); }
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    // Makes room for newCount elements with newCount - Count() unconstructed
    // slots opening at gapIndex (the count is not changed). Growth is exact or
    // by half the capacity, at least to newCount. False when the block is
    // refused; the array is then unchanged.
    bool Grow(uint32_t newCount, uint32_t gapIndex, bool exact);
    // Shares the string's representation in a new last slot.
    bool PushBack(const SharedString& string);
    void PopBack();
    // Releases every element; the block stays.
    void Clear();
    // Clear, then free the block.
    void Destroy();

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    SharedString& operator[](uint32_t i) { return m_elements[i]; }
    const SharedString& operator[](uint32_t i) const { return m_elements[i]; }

private:
    Allocator* m_allocator;
    uint32_t m_capacity = 0;
    SharedString* m_elements = nullptr;
    uint32_t m_count = 0;
};

} // namespace Kestle
