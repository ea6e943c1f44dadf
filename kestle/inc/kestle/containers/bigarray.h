#pragma once
// The engine's large dynamic array: an element pointer, a 32-bit size and a
// control word with a 29-bit capacity and three flags. Unlike SmallArray the
// ownership bits are positive (set = owned), and a new array has both set. The
// core, BigArray<void>, is untyped; BigArray<T> adds construction, copy and
// destruction, and its elements must be relocatable by a byte copy.

#include "kestle/containers/elementcopy.h"
#include "kestle/containers/containerfault.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Kestle {
class Allocator;
}

template <typename T = void>
class BigArray;

template <>
class BigArray<void> {
public:
    static constexpr uint32_t kCapacityMask = 0x1FFFFFFFu; // bits 0-28
    static constexpr uint32_t kKeepOrder = 0x20000000u;    // bit 29
    static constexpr uint32_t kOwnsStorage = 0x40000000u;  // bit 30
    static constexpr uint32_t kOwnsElements = 0x80000000u; // bit 31
    static constexpr uint32_t kMaxElements = kCapacityMask;

    BigArray() = default;
    explicit BigArray(Kestle::Allocator*) {}
    ~BigArray() { FreeStorageIfOwned(); }
    BigArray(const BigArray&) = delete;
    BigArray& operator=(const BigArray&) = delete;

    // Capacity + 4 below 16, else capacity x 1.5 truncated; never past 29 bits.
    static uint32_t NextCapacity(uint32_t capacity);

    // As SmallArray::Reserve, with the 29-bit capacity; the adopted block is owned
    // with its elements, bit 29 kept. True when the capacity is at least n.
    bool Reserve(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    bool ReserveMore(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    // Appends elementSize bytes of value, growing when full; returns the new size,
    // or the unchanged size when the array could not grow (nothing is stored).
    uint32_t PushBack(const void* value, uint32_t elementSize, Kestle::Allocator* hint);

    void RemoveAt(uint32_t index, uint32_t elementSize);
    void RemoveAtUnordered(uint32_t index, uint32_t elementSize);
    void Remove(uint32_t index, uint32_t elementSize) {
        KeepsOrder() ? RemoveAt(index, elementSize) : RemoveAtUnordered(index, elementSize);
    }
    bool RemoveValue(const void* value, uint32_t elementSize);

    // False, with the array unchanged, when storage cannot be had.
    bool CopyFrom(const BigArray& other, uint32_t elementSize, Kestle::Allocator* hint);

    // Frees owned storage (bit 30) and adopts a block; bit 29 kept. A capacity past
    // 29 bits changes nothing and returns false (a bug: asserts).
    bool SetStorage(void* block, uint32_t size, uint32_t capacity, bool ownsStorage, bool ownsElements);
    void FreeStorageIfOwned();
    void Swap(BigArray& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_control, other.m_control);
    }

    bool OwnsStorage() const { return (m_control & kOwnsStorage) != 0; }
    bool OwnsElements() const { return (m_control & kOwnsElements) != 0; }
    void SetOwnsStorage(bool flag) { SetBit(kOwnsStorage, flag); }
    void SetOwnsElements(bool flag) { SetBit(kOwnsElements, flag); }
    void SetKeepOrder(bool flag) { SetBit(kKeepOrder, flag); }
    uint32_t KeepsOrder() const { return (m_control >> 29) & 1u; }

    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_control & kCapacityMask; }
    uint32_t GetControlWord() const { return m_control; }
    bool IsEmpty() const { return m_size == 0; }
    void* GetData() const { return m_data; }
    void* GetAt(uint32_t index, uint32_t elementSize) const {
        return static_cast<char*>(m_data) + size_t(index) * elementSize;
    }
    // The caller guarantees n <= capacity.
    void ForceSize(uint32_t n) { m_size = n; }

protected:
    static void* AllocateStorage(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    bool GrowForOneMore(uint32_t elementSize, Kestle::Allocator* hint);
    void SetBit(uint32_t bit, bool flag) { m_control = flag ? (m_control | bit) : (m_control & ~bit); }

    void* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_control = kOwnsStorage | kOwnsElements;
};

template <typename T>
class BigArray : public BigArray<void> {
    using Core = BigArray<void>;
    static constexpr uint32_t kElementSize = sizeof(T);

public:
    using value_type = T;

    BigArray() = default;
    explicit BigArray(Kestle::Allocator*) {}
    BigArray(const BigArray& other) : Core() { AssignCopy(other); }
    BigArray& operator=(const BigArray& other) {
        AssignCopy(other);
        return *this;
    }
    BigArray(BigArray&& other) noexcept : Core() { Core::Swap(other); }
    BigArray& operator=(BigArray&& other) noexcept {
        if (this != &other) {
            DestroyAll();
            Core::Swap(other);
        }
        return *this;
    }
    ~BigArray() { DestroyElements(); }

    bool Reserve(uint32_t n, Kestle::Allocator* hint = nullptr) { return Core::Reserve(n, kElementSize, hint); }
    bool ReserveMore(uint32_t n, Kestle::Allocator* hint = nullptr) {
        return Core::ReserveMore(n, kElementSize, hint);
    }
    uint32_t PushBack(const T& value, Kestle::Allocator* hint = nullptr) {
        const uint32_t size = GetSize();
        using Kestle::TryCopyConstruct;
        if (GetCapacity() > size) {
            // A refused copy leaves the array as it was.
            if (!TryCopyConstruct(GetData() + size, value)) {
                GetData()[size].~T();
                return size;
            }
            ForceSize(size + 1);
            return size + 1;
        }
        // The value may live in the block that growth replaces: copied aside first.
        alignas(T) unsigned char aside[sizeof(T)];
        T* copy = reinterpret_cast<T*>(aside);
        const bool copied = TryCopyConstruct(copy, value);
        if (!copied || !GrowForOneMore(kElementSize, hint)) {
            copy->~T();
            return size;
        }
        new (GetData() + size) T(std::move(*copy));
        copy->~T();
        ForceSize(size + 1);
        return size + 1;
    }
    void RemoveAt(uint32_t index) {
        DestroyOne(index);
        Core::RemoveAt(index, kElementSize);
    }
    void RemoveAtUnordered(uint32_t index) {
        DestroyOne(index);
        Core::RemoveAtUnordered(index, kElementSize);
    }
    void Remove(uint32_t index) { KeepsOrder() ? RemoveAt(index) : RemoveAtUnordered(index); }
    bool RemoveValue(const T& value) {
        for (uint32_t i = 0; i < GetSize(); ++i) {
            if (GetData()[i] == value) {
                Remove(i);
                return true;
            }
        }
        return false;
    }
    // A byte copy: types with a real copy use AssignCopy.
    bool CopyFrom(const BigArray& other, Kestle::Allocator* hint = nullptr) {
        static_assert(std::is_trivially_copyable_v<T>, "CopyFrom copies bytes; use AssignCopy");
        return Core::CopyFrom(other, kElementSize, hint);
    }
    // Destroys the old elements (when owned), then copy-constructs other's. False,
    // with the array unchanged, when storage cannot be had.
    bool AssignCopy(const BigArray& other, Kestle::Allocator* hint = nullptr) {
        if (&other == this)
            return true;
        const uint32_t n = other.GetSize();
        if (GetCapacity() < n) {
            void* block = Core::AllocateStorage(n, kElementSize, hint);
            KV_CONTAINER_ASSERT(block != nullptr);
            if (!block)
                return false;
            DestroyElements();
            SetStorage(block, 0, n, true, true);
        } else {
            DestroyElements();
        }
        for (uint32_t i = 0; i < n; ++i)
            new (GetData() + i) T(other.GetData()[i]);
        ForceSize(n);
        return true;
    }
    // Destroys the elements when bit 31 is set, frees owned storage and empties
    // the array.
    void DestroyAll() {
        DestroyElements();
        FreeStorageIfOwned();
        m_data = nullptr;
        m_size = 0;
        m_control &= ~kCapacityMask;
    }

    T* GetData() const { return static_cast<T*>(m_data); }
    T& GetAt(uint32_t index) const { return GetData()[index]; }
    T& operator[](uint32_t index) const { return GetData()[index]; }
    T* GetEnd() const { return GetData() + GetSize(); }
    T* begin() const { return GetData(); }
    T* end() const { return GetEnd(); }

private:
    void DestroyOne(uint32_t index) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (OwnsElements())
                GetData()[index].~T();
    }
    void DestroyElements() {
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (OwnsElements())
                for (uint32_t i = 0; i < GetSize(); ++i)
                    GetData()[i].~T();
        ForceSize(0);
    }
};
