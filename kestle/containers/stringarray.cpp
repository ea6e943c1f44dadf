#include "kestle/containers/stringarray.h"

#include "kestle/memory/memalloc.h"

#include <cstring>
#include <new>

namespace Kestle {

StringArray::StringArray(Allocator* hint) : m_allocator(hint != nullptr ? hint : GetDefaultAllocator()) {}

bool StringArray::Grow(uint32_t newCount, uint32_t gapIndex, bool exact) {
    if (newCount <= m_capacity && newCount == m_count)
        return true;
    if (newCount < m_count || gapIndex > m_count)
        return false;
    const uint32_t gap = newCount - m_count;
    const uint32_t tail = m_count - gapIndex;
    // Bitwise moves: a shared string is two words with no address of its own.
    auto bytes = [](SharedString* p) { return reinterpret_cast<unsigned char*>(p); };
    if (newCount <= m_capacity) {
        std::memmove(bytes(m_elements + gapIndex + gap), bytes(m_elements + gapIndex), tail * sizeof(SharedString));
        return true;
    }
    uint32_t capacity = newCount;
    if (!exact) {
        const uint64_t grown = uint64_t{m_capacity} + m_capacity / 2;
        if (grown > newCount)
            capacity = grown > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(grown);
    }
    auto* block = static_cast<SharedString*>(
        System::Memory::AllocateArray(capacity, sizeof(SharedString), m_allocator));
    if (block == nullptr)
        return false;
    if (m_elements != nullptr) {
        std::memcpy(bytes(block), bytes(m_elements), gapIndex * sizeof(SharedString));
        std::memcpy(bytes(block + gapIndex + gap), bytes(m_elements + gapIndex), tail * sizeof(SharedString));
        System::Memory::FreeBlock(m_elements);
    }
    m_elements = block;
    m_capacity = capacity;
    return true;
}

bool StringArray::PushBack(const SharedString& string) {
    if (!Grow(m_count + 1, m_count, false))
        return false;
    new (m_elements + m_count) SharedString(string);
    ++m_count;
    return true;
}

void StringArray::PopBack() {
    if (m_count == 0)
        return;
    --m_count;
    m_elements[m_count].~SharedString();
}

void StringArray::Clear() {
    for (uint32_t i = 0; i < m_count; ++i)
        m_elements[i].~SharedString();
    m_count = 0;
}

void StringArray::Destroy() {
    Clear();
    System::Memory::FreeAndNull(m_elements);
    m_capacity = 0;
}

} // namespace Kestle
