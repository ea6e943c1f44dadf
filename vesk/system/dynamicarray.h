#pragma once
// The player's growable array of plain values (pointers, id pairs, block records,
// matrices). Storage comes from the host with the array's owner as context; a
// failed allocation or a size that overflows leaves the array unchanged.

#include "vesk/system/vesksystem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Vesk {

template <typename T>
class DynamicArray {
    static_assert(std::is_trivially_copyable_v<T>, "DynamicArray moves its elements as bytes");

public:
    DynamicArray() = default;
    explicit DynamicArray(void* owner) : m_owner(owner) {}
    DynamicArray(const DynamicArray&) = delete;
    DynamicArray& operator=(const DynamicArray&) = delete;
    ~DynamicArray() { Destroy(); }

    // Room for needed elements; the elements from keepCount on move to the end so
    // that a gap of needed - count opens at keepCount.
    bool Reserve(uint32_t needed, uint32_t keepCount, bool exact) {
        if (m_capacity >= needed && keepCount == m_count)
            return true;
        T* items = m_items;
        if (m_capacity < needed) {
            uint64_t capacity = needed;
            if (!exact) {
                capacity = uint64_t(m_capacity) + m_capacity / 2;
                if (capacity < needed)
                    capacity = needed;
                if (capacity > UINT32_MAX)
                    capacity = UINT32_MAX;
            }
            size_t bytes = 0;
            if (__builtin_mul_overflow(size_t(capacity), sizeof(T), &bytes))
                return false;
            items = static_cast<T*>(VeskSystem::HostAlloc(bytes, kAlignment, m_owner));
            if (items == nullptr)
                return false;
            if (keepCount)
                std::memcpy(items, m_items, size_t(keepCount) * sizeof(T));
            m_capacity = static_cast<uint32_t>(capacity);
        }
        if (keepCount != m_count && m_count > keepCount)
            std::memmove(items + (needed - (m_count - keepCount)), m_items + keepCount,
                         size_t(m_count - keepCount) * sizeof(T));
        if (items != m_items) {
            VeskSystem::HostFree(m_items);
            m_items = items;
        }
        return true;
    }

    bool Append(const T& value) {
        if (m_count == UINT32_MAX)
            return false;
        const T copy = value; // value may live inside the old storage
        if (!Reserve(m_count + 1, m_count, false))
            return false;
        m_items[m_count++] = copy;
        return true;
    }

    bool InsertAt(uint32_t index, const T& value) {
        if (index > m_count || m_count == UINT32_MAX)
            return false;
        const T copy = value;
        if (!Reserve(m_count + 1, index, false))
            return false;
        m_items[index] = copy;
        ++m_count;
        return true;
    }

    void RemoveAt(uint32_t index) { RemoveRange(index, 1); }
    void RemoveRange(uint32_t index, uint32_t n) {
        if (index >= m_count)
            return;
        if (n > m_count - index)
            n = m_count - index;
        std::memmove(m_items + index, m_items + index + n, size_t(m_count - index - n) * sizeof(T));
        m_count -= n;
    }

    bool ResizeWithFill(uint32_t n, const T& value) {
        if (n <= m_count) {
            m_count = n;
            return true;
        }
        const T copy = value;
        if (!Reserve(n, m_count, true))
            return false;
        for (uint32_t i = m_count; i < n; ++i)
            m_items[i] = copy;
        m_count = n;
        return true;
    }

    void Clear() { m_count = 0; }
    void Destroy() {
        VeskSystem::HostFree(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    T& operator[](uint32_t i) { return m_items[i]; }
    const T& operator[](uint32_t i) const { return m_items[i]; }
    T* Data() { return m_items; }
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    void* Owner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }

private:
    static constexpr uint32_t kAlignment = alignof(T) >= 16 ? 16 : 8;

    void* m_owner = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    T* m_items = nullptr;
};

} // namespace Vesk
