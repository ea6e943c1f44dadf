#pragma once
// The engine's small dynamic array: an element pointer and one 32-bit control word
// holding a 14-bit capacity, a 14-bit size and four flags, so at most 16383
// elements. The core, SmallArray<void>, is untyped: every operation takes the
// element size in bytes and moves elements as raw bytes. SmallArray<T> adds what
// a type needs (construction, copy, destruction) on top; its elements must be
// relocatable by a byte copy. No operation checks indices and none takes a lock.

#include "kestle/containers/elementcopy.h"
#include "kestle/containers/containerfault.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Kestle {
class Allocator;
}

template <typename T = void>
class SmallArray;

template <>
class SmallArray<void> {
public:
    // Control word layout.
    static constexpr uint32_t kCapacityMask = 0x00003FFFu;    // bits 0-13
    static constexpr uint32_t kReservedFlag = 0x00004000u;    // bit 14: kept, never read
    static constexpr uint32_t kStorageNotOwned = 0x00008000u; // bit 15
    static constexpr uint32_t kSizeShift = 16;                // bits 16-29
    static constexpr uint32_t kSizeMask = 0x3FFF0000u;
    static constexpr uint32_t kKeepOrder = 0x40000000u;       // bit 30: ordered removal
    static constexpr uint32_t kElementsNotOwned = 0x80000000u; // bit 31
    // Flags that survive every storage change.
    static constexpr uint32_t kKeptFlags = kReservedFlag | kKeepOrder;
    static constexpr uint32_t kMaxElements = 16383;

    SmallArray() = default;
    explicit SmallArray(Kestle::Allocator*) {}
    ~SmallArray() { FreeStorage(); }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    // Capacity + 4 below 24, else capacity x 1.333 (as a 32-bit float) truncated;
    // never more than 16383.
    static uint32_t NextCapacity(uint32_t capacity);

    // Makes the capacity at least n (exactly n when it grows). Nothing changes when
    // the capacity already suffices, when n x elementSize is 0, when the
    // allocation fails, or when n exceeds 16383 (a bug: asserts). True when the
    // capacity is at least n afterwards.
    bool Reserve(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    bool ReserveMore(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);

    // Appends a 4-byte element, growing when full; returns the new size, or the
    // unchanged size when the array could not grow (nothing is stored).
    uint32_t PushBack32(uint32_t value, Kestle::Allocator* hint);

    // Open uninitialised slots at index (0 to size). False, with the array
    // unchanged, when the array cannot grow.
    bool InsertGap(uint32_t index, uint32_t elementSize, Kestle::Allocator* hint);
    bool InsertGapN(uint32_t index, uint32_t count, uint32_t elementSize, Kestle::Allocator* hint);

    void RemoveAt(uint32_t index, uint32_t elementSize);
    void RemoveAtUnordered(uint32_t index, uint32_t elementSize);
    void Remove(uint32_t index, uint32_t elementSize) {
        KeepsOrder() ? RemoveAt(index, elementSize) : RemoveAtUnordered(index, elementSize);
    }
    // Removes the first element whose bytes equal the value's; true when found.
    bool RemoveValue(const void* value, uint32_t elementSize);

    // 4-byte element searches and removals.
    bool Contains(uint32_t value) const;
    uint32_t* Find(const uint32_t* value) const;
    uint32_t* EraseAtUnordered(uint32_t index);
    uint32_t* EraseAtOrdered(uint32_t index);
    uint32_t* EraseAt(uint32_t index);
    bool RemoveValue32(const uint32_t* value);

    // Makes the array a byte copy of other. False, with the array unchanged, when
    // storage for other's elements cannot be had.
    bool CopyFrom(const SmallArray& other, uint32_t elementSize, Kestle::Allocator* hint);

    // Byte-level sizing used by the typed wrappers: reserve exactly n, set the
    // size and (for the fill forms) write the value into the new slots. Shrinking
    // only lowers the size. False, with the array unchanged, when short.
    bool SetSizeUninit(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    bool ResizeFill(uint32_t n, const void* value, uint32_t elementSize, Kestle::Allocator* hint);
    bool ResizeFillInt(uint32_t n, uint32_t value, Kestle::Allocator* hint);

    // Frees owned storage and empties the array; bits 14 and 30 are kept.
    void Clear();
    // Frees the block when owned; touches nothing else (for destructors).
    void FreeStorage();
    // Adopt other storage (freeing owned storage first). A size or capacity above
    // 16383 changes nothing and returns false (a bug: asserts).
    bool SetStorage(void* block, uint32_t size, uint32_t capacity, bool ownsStorage, bool ownsElements);
    bool SetExternal(void* block, uint32_t n);
    void SetSingleStorage(void* block);
    void Swap(SmallArray& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_control, other.m_control);
    }

    bool OwnsStorage() const { return (m_control & kStorageNotOwned) == 0; }
    bool OwnsElements() const { return (m_control & kElementsNotOwned) == 0; }
    void SetOwnsElements(bool flag) {
        m_control = flag ? (m_control & ~kElementsNotOwned) : (m_control | kElementsNotOwned);
    }
    // Owners choose ordered removal, usually in their constructor.
    void SetKeepOrder(bool flag) { m_control = flag ? (m_control | kKeepOrder) : (m_control & ~kKeepOrder); }
    void SetReservedFlag(bool flag) {
        m_control = flag ? (m_control | kReservedFlag) : (m_control & ~kReservedFlag);
    }

    uint32_t GetSize() const { return (m_control & kSizeMask) >> kSizeShift; }
    uint32_t GetCapacity() const { return m_control & kCapacityMask; }
    uint32_t GetControlWord() const { return m_control; }
    uint32_t KeepsOrder() const { return (m_control >> 30) & 1u; }
    bool IsEmpty() const { return GetSize() == 0; }
    void* GetData() const { return m_data; }
    void* GetAt(uint32_t index, uint32_t elementSize) const {
        return static_cast<char*>(m_data) + size_t(index) * elementSize;
    }
    void* GetEnd(uint32_t elementSize) const { return GetAt(GetSize(), elementSize); }
    // The range that loops walk: first element, GetEnd.
    std::pair<void*, void*> GetRange(uint32_t elementSize) const { return {m_data, GetEnd(elementSize)}; }

    // The caller guarantees n <= capacity.
    void ForceSize(uint32_t n) { m_control = (m_control & ~kSizeMask) | ((n << kSizeShift) & kSizeMask); }
    // Size 0; block, capacity and flags stay.
    void ResetSize() { m_control &= 0xC000FFFFu; }

protected:
    // A new block for n elements through the memory interface, or null.
    static void* AllocateStorage(uint32_t n, uint32_t elementSize, Kestle::Allocator* hint);
    // Frees owned storage and adopts an owned block of capacity n; the size and
    // bits 14 and 30 stay, bits 15 and 31 are cleared.
    void ReplaceStorage(void* block, uint32_t capacity);
    // Grows a full array by the growth rule; false when it stays full.
    bool GrowForOneMore(uint32_t elementSize, Kestle::Allocator* hint);

    void* m_data = nullptr;
    uint32_t m_control = 0;
};

template <typename T>
class SmallArray : public SmallArray<void> {
    using Core = SmallArray<void>;
    static constexpr uint32_t kElementSize = sizeof(T);

public:
    using value_type = T;

    SmallArray() = default;
    explicit SmallArray(Kestle::Allocator*) {}
    SmallArray(const SmallArray& other) : Core() { AssignCopy(other); }
    // Storage that other does not own may be a buffer that dies with other, so it
    // is copied rather than taken.
    SmallArray(SmallArray&& other) noexcept : Core() { TakeFrom(other); }
    SmallArray& operator=(const SmallArray& other) {
        AssignCopy(other);
        return *this;
    }
    SmallArray& operator=(SmallArray&& other) noexcept {
        if (this != &other) {
            DestroyAll();
            TakeFrom(other);
        }
        return *this;
    }
    ~SmallArray() { DestroyElements(0); }

    uint32_t NextCapacity() const { return Core::NextCapacity(GetCapacity()); }
    bool Reserve(uint32_t n, Kestle::Allocator* hint = nullptr) { return Core::Reserve(n, kElementSize, hint); }
    bool ReserveMore(uint32_t n, Kestle::Allocator* hint = nullptr) {
        return Core::ReserveMore(n, kElementSize, hint);
    }

    // Returns the new size, or the old one when the array could not grow.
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
        if (!copied || !Core::InsertGap(size, kElementSize, hint)) {
            copy->~T();
            return size;
        }
        new (GetData() + size) T(std::move(*copy));
        copy->~T();
        return size + 1;
    }
    bool InsertGap(uint32_t index, Kestle::Allocator* hint = nullptr) {
        return Core::InsertGap(index, kElementSize, hint);
    }
    bool InsertGapN(uint32_t index, uint32_t count, Kestle::Allocator* hint = nullptr) {
        return Core::InsertGapN(index, count, kElementSize, hint);
    }

    void RemoveAt(uint32_t index) {
        DestroyOne(index);
        const uint32_t size = GetSize();
        if (index + 1 < size)
            std::memmove(static_cast<void*>(GetData() + index), GetData() + index + 1, size_t(size - index - 1) * sizeof(T));
        ForceSize(size - 1);
    }
    void RemoveAtUnordered(uint32_t index) {
        DestroyOne(index);
        const uint32_t size = GetSize();
        if (index + 1 < size)
            std::memcpy(static_cast<void*>(GetData() + index), GetData() + size - 1, sizeof(T));
        ForceSize(size - 1);
    }
    void Remove(uint32_t index) { KeepsOrder() ? RemoveAt(index) : RemoveAtUnordered(index); }
    bool RemoveValue(const T& value) {
        const uint32_t index = IndexOf(value);
        if (index == kNotFound)
            return false;
        Remove(index);
        return true;
    }

    // Scans four elements per step while more than four remain.
    bool Contains(const T& value) const { return IndexOf(value) != kNotFound; }
    // Scans one element per step; null when absent.
    T* Find(const T& value) const {
        T* data = GetData();
        for (uint32_t i = 0, n = GetSize(); i < n; ++i)
            if (data[i] == value)
                return data + i;
        return nullptr;
    }
    // Remove, then the address of slot index (the new end when the last was removed).
    T* EraseAtUnordered(uint32_t index) {
        RemoveAtUnordered(index);
        return GetData() + index;
    }
    T* EraseAtOrdered(uint32_t index) {
        RemoveAt(index);
        return GetData() + index;
    }
    T* EraseAt(uint32_t index) {
        Remove(index);
        return GetData() + index;
    }

    // A byte copy: types with a real copy use AssignCopy.
    bool CopyFrom(const SmallArray& other, Kestle::Allocator* hint = nullptr) {
        static_assert(std::is_trivially_copyable_v<T>, "CopyFrom copies bytes; use AssignCopy");
        return Core::CopyFrom(other, kElementSize, hint);
    }
    bool SetSizeUninit(uint32_t n, Kestle::Allocator* hint = nullptr) {
        return Core::SetSizeUninit(n, kElementSize, hint);
    }
    // Byte copies of value into the new slots.
    bool ResizeFill(uint32_t n, const T& value, Kestle::Allocator* hint = nullptr) {
        static_assert(std::is_trivially_copyable_v<T>, "ResizeFill copies bytes; use ResizeCopyConstruct");
        T copy(value);
        return Core::ResizeFill(n, &copy, kElementSize, hint);
    }
    bool ResizeFillInt(uint32_t n, uint32_t value, Kestle::Allocator* hint = nullptr) {
        static_assert(sizeof(T) == 4, "ResizeFillInt fills 4-byte elements");
        return Core::ResizeFillInt(n, value, hint);
    }
    // Copy-constructs value into each new slot.
    bool ResizeCopyConstruct(uint32_t n, const T& value, Kestle::Allocator* hint = nullptr) {
        T copy(value);
        const uint32_t old = GetSize();
        if (!Core::SetSizeUninit(n, kElementSize, hint))
            return false;
        for (uint32_t i = old; i < n; ++i)
            new (GetData() + i) T(copy);
        return true;
    }

    // Destroys the old elements (unless bit 31 is set), then copy-constructs
    // other's. False, with the array unchanged, when storage cannot be had.
    bool AssignCopy(const SmallArray& other, Kestle::Allocator* hint = nullptr) {
        if (&other == this)
            return true;
        const uint32_t n = other.GetSize();
        if (GetCapacity() < n) {
            void* block = Core::AllocateStorage(n, kElementSize, hint);
            KV_CONTAINER_ASSERT(block != nullptr);
            if (!block)
                return false;
            DestroyElements(0);
            ResetSize();
            ReplaceStorage(block, n);
        } else {
            DestroyElements(0);
            ResetSize();
        }
        for (uint32_t i = 0; i < n; ++i)
            new (GetData() + i) T(other.GetData()[i]);
        ForceSize(n);
        return true;
    }
    // Destroys the elements unless bit 31 is set, frees owned storage and empties
    // the array (bits 14 and 30 kept).
    void DestroyAll() {
        DestroyElements(0);
        Clear();
    }

    T* GetData() const { return static_cast<T*>(m_data); }
    T& GetAt(uint32_t index) const { return GetData()[index]; }
    T& operator[](uint32_t index) const { return GetData()[index]; }
    T* GetEnd() const { return GetData() + GetSize(); }
    std::pair<T*, T*> GetRange() const { return {GetData(), GetEnd()}; }
    T* begin() const { return GetData(); }
    T* end() const { return GetEnd(); }

    void Swap(SmallArray& other) { Core::Swap(other); }

private:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    void TakeFrom(SmallArray& other) {
        if (other.OwnsStorage()) {
            m_data = other.m_data;
            m_control = other.m_control;
            other.m_data = nullptr;
            other.m_control &= kKeptFlags;
        } else {
            AssignCopy(other);
        }
    }

    uint32_t IndexOf(const T& value) const {
        const T* data = GetData();
        const uint32_t n = GetSize();
        uint32_t i = 0;
        for (; n - i > 4; i += 4) {
            if (data[i] == value)
                return i;
            if (data[i + 1] == value)
                return i + 1;
            if (data[i + 2] == value)
                return i + 2;
            if (data[i + 3] == value)
                return i + 3;
        }
        for (; i < n; ++i)
            if (data[i] == value)
                return i;
        return kNotFound;
    }
    void DestroyOne(uint32_t index) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (OwnsElements())
                GetData()[index].~T();
    }
    void DestroyElements(uint32_t from) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (OwnsElements())
                for (uint32_t i = from, n = GetSize(); i < n; ++i)
                    GetData()[i].~T();
    }
};

// An array that starts on an inline buffer of N elements (control word 0x8000 | N,
// plus bit 30 for ordered removal) and moves to the heap on its first overflow.
template <typename T, uint32_t N>
class InlineSmallArray : public SmallArray<T> {
    static_assert(N > 0 && N <= SmallArray<void>::kMaxElements, "inline capacity out of range");

public:
    explicit InlineSmallArray(bool keepOrder = false) {
        this->SetStorage(m_buffer, 0, N, false, true);
        this->SetKeepOrder(keepOrder);
    }
    InlineSmallArray(const InlineSmallArray& other) : InlineSmallArray(other.KeepsOrder() != 0) {
        this->AssignCopy(other);
    }
    InlineSmallArray& operator=(const InlineSmallArray& other) {
        this->AssignCopy(other);
        return *this;
    }
    // The buffer dies with this object, so the storage never travels.
    InlineSmallArray(InlineSmallArray&&) = delete;
    InlineSmallArray& operator=(InlineSmallArray&&) = delete;

    bool IsInline() const { return this->GetData() == reinterpret_cast<const T*>(m_buffer); }

private:
    alignas(T) unsigned char m_buffer[N * sizeof(T)];
};
