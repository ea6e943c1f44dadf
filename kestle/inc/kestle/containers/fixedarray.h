#pragma once
// An array whose capacity is fixed at compile time and whose elements live inside
// the object, for places that must not allocate (callback tables of allocators).

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Kestle {

template <typename T, uint32_t N>
class FixedArray {
    static_assert(N > 0, "a fixed array holds at least one element");

public:
    FixedArray() = default;
    FixedArray(const FixedArray& other) { Assign(other); }
    FixedArray& operator=(const FixedArray& other) {
        Assign(other);
        return *this;
    }

    // Copies the element into slot count and raises the count. A full array
    // refuses: it returns false and writes nothing.
    bool PushBack(const T& element) {
        if (m_count >= N)
            return false;
        m_slots[m_count] = element;
        ++m_count;
        return true;
    }

    // Array assignment: the first count elements of other, then its count.
    void Assign(const FixedArray& other) {
        if (&other == this)
            return;
        m_count = 0;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memcpy(static_cast<void*>(m_slots), other.m_slots, other.m_count * sizeof(T));
        } else {
            for (uint32_t i = 0; i < other.m_count; ++i)
                m_slots[i] = other.m_slots[i];
        }
        m_count = other.m_count;
    }

    void Clear() { m_count = 0; }

    uint32_t Size() const { return m_count; }
    static constexpr uint32_t Capacity() { return N; }
    bool IsFull() const { return m_count == N; }
    bool IsEmpty() const { return m_count == 0; }

    T& operator[](uint32_t i) { return m_slots[i]; }
    const T& operator[](uint32_t i) const { return m_slots[i]; }

    T* Begin() { return m_slots; }
    const T* Begin() const { return m_slots; }
    // Address of slot count.
    T* End() { return m_slots + m_count; }
    const T* End() const { return m_slots + m_count; }

    T* begin() { return Begin(); }
    T* end() { return End(); }
    const T* begin() const { return Begin(); }
    const T* end() const { return End(); }

private:
    T m_slots[N]{};
    uint32_t m_count = 0;
};

} // namespace Kestle
