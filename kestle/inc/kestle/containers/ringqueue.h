#pragma once
// A fixed-capacity first-in first-out queue of values kept in one array used as
// a circle. It never grows by itself: a full queue refuses an element and the
// owner decides whether to enlarge it. It has no lock; its owner locks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Kestle {

// Storage of every ring queue: raw blocks (kind 1 / kind 4) through the memory
// interface. Null when the allocation fails or bytes is 0.
void* RingQueueAllocateSlots(size_t bytes);
void RingQueueFreeSlots(void* slots);

template <typename T>
class RingQueue {
    static_assert(std::is_trivially_copyable_v<T>, "ring queue elements are copied as bytes");

public:
    RingQueue() = default;
    ~RingQueue() { Release(); }
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;

    // Zeroes all five words without freeing: only for a queue that owns no storage.
    void Clear() {
        m_items = nullptr;
        m_count = 0;
        m_write = 0;
        m_read = 0;
        m_capacity = 0;
    }

    bool Push(const T& element) {
        if (m_count >= m_capacity)
            return false;
        m_items[m_write] = element;
        ++m_count;
        m_write = Wrap(m_write + 1);
        return true;
    }

    // An empty queue leaves out untouched.
    bool Pop(T& out) {
        if (m_count <= 0)
            return false;
        out = m_items[m_read];
        m_read = Wrap(m_read + 1);
        --m_count;
        return true;
    }

    // i counts from the oldest element.
    bool PeekAt(T& out, int32_t i) const {
        if (i < 0 || i >= m_count)
            return false;
        out = m_items[Wrap(m_read + i)];
        return true;
    }

    // Overwrites element i in place; count and indices stay as they are.
    bool ReplaceAt(const T& element, int32_t i) {
        if (i < 0 || i >= m_count)
            return false;
        m_items[Wrap(m_read + i)] = element;
        return true;
    }

    // Frees any storage, then attaches an empty array of capacity slots. On
    // failure (or capacity <= 0) the queue has no storage and refuses every push.
    bool Allocate(int32_t capacity) {
        Release();
        if (capacity <= 0)
            return capacity == 0;
        T* items = static_cast<T*>(RingQueueAllocateSlots(size_t(capacity) * sizeof(T)));
        if (!items)
            return false;
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    // Copies min(n, count) elements, oldest first, into buffer; with remove set
    // they also leave the queue. Returns the number copied.
    int32_t CopyOut(T* buffer, int32_t n, bool remove) {
        int32_t copied = n < m_count ? n : m_count;
        if (copied <= 0)
            return 0;
        int32_t first = m_capacity - m_read;
        if (first > copied)
            first = copied;
        std::memcpy(static_cast<void*>(buffer), m_items + m_read, size_t(first) * sizeof(T));
        if (copied > first)
            std::memcpy(static_cast<void*>(buffer + first), m_items, size_t(copied - first) * sizeof(T));
        if (remove) {
            m_count -= copied;
            m_read = Wrap(m_read + copied);
        }
        return copied;
    }

    // Re-allocates for a new capacity. With keep the oldest min(count, capacity)
    // elements move to the start of the new array. The new array is allocated
    // before the old one is touched: on failure the queue keeps its array and
    // contents and the result is false.
    bool SetCapacity(int32_t capacity, bool keep) {
        if (capacity < 0)
            return false;
        if (capacity == m_capacity) {
            if (!keep) {
                m_count = 0;
                m_write = 0;
                m_read = 0;
            }
            return true;
        }
        if (capacity == 0) {
            Release();
            return true;
        }
        T* items = static_cast<T*>(RingQueueAllocateSlots(size_t(capacity) * sizeof(T)));
        if (!items)
            return false;
        int32_t moved = 0;
        if (keep && m_count > 0)
            moved = CopyOut(items, capacity, false);
        if (m_items)
            RingQueueFreeSlots(m_items);
        m_items = items;
        m_capacity = capacity;
        m_count = moved;
        m_read = 0;
        // A queue shrunk to exactly its count is full; the next write goes to slot 0.
        m_write = moved % capacity;
        return true;
    }

    // Frees the element array and zeroes the queue.
    void Release() {
        if (m_items)
            RingQueueFreeSlots(m_items);
        Clear();
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t WriteIndex() const { return m_write; }
    int32_t ReadIndex() const { return m_read; }
    bool IsEmpty() const { return m_count <= 0; }
    bool IsFull() const { return m_count >= m_capacity; }

    // The streaming containers' names for the same operations.
    bool Get(int32_t i, T& out) const { return PeekAt(out, i); }
    bool Set(int32_t i, const T& element) { return ReplaceAt(element, i); }
    bool Resize(int32_t capacity, bool keep) { return SetCapacity(capacity, keep); }
    void Reset() { Release(); }

private:
    // index mod capacity for 0 <= index < 2 x capacity, which every caller
    // keeps (indices below capacity, offsets at most count); no division.
    int32_t Wrap(int32_t index) const { return index >= m_capacity ? index - m_capacity : index; }

    T* m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_write = 0;
    int32_t m_read = 0;
    int32_t m_capacity = 0;
};

} // namespace Kestle
