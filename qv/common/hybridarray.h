#pragma once
// The library's sequence containers. The first N elements live inside the object; the
// first growth past them moves to a heap block, which only ever grows (one element at a
// time doubles, 0 -> 2 for N = 0; a block append grows to max(2 x capacity, needed);
// Reserve is exact, at least 2). Removing and clearing never free memory.
//
// HybridArray moves its elements as raw bytes. SafeHybridArray takes a comparator and
// an item policy: FastItem elements are raw bytes too; ComplexItem elements are real
// objects, and every slot of the buffer is a constructed object at all times, so a slot
// past Count() keeps the value it last held (a SharedPtr its reference) until it is
// assigned again or the array is destroyed.
//
// Indexes are checked as unsigned numbers against Count(), so -1 fails too. No locking.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "qv/common/assert.h"

namespace qv::common {

// Equality of the element type.
struct DefaultComparator {
    template <typename T>
    static bool Equal(const T& a, const T& b)
    {
        return a == b;
    }
};

// Never finds a match: AddUnique adds, RemoveItem and Find find nothing.
struct EmptyComparator {
    template <typename T>
    static bool Equal(const T&, const T&)
    {
        return false;
    }
};

struct FastItem {
    static constexpr bool kComplex = false;
};
struct ComplexItem {
    static constexpr bool kComplex = true;
};

template <typename T>
class IArray {
public:
    virtual ~IArray() = default;
    virtual void AddN(const T* items, int count) = 0;
    virtual int Add(const T& item) = 0;
    virtual int AddUnique(const T& item) = 0;
    virtual void RemoveAtIndex(int index) = 0;
    virtual void RemoveItem(const T& item) = 0;
    virtual void RemoveCyclicItem(const T& item) = 0;
    virtual void RemoveCyclicAtIndex(int index) = 0;
    virtual void RemoveFirstN(int count) = 0;
    virtual T RemoveLast() = 0;
    virtual void RemoveAll() = 0;
    virtual void Truncate(int count) = 0;
    virtual void Reserve(int count) = 0;
    virtual int Count() const = 0;
    virtual int Find(const T& item) const = 0;
    virtual T& operator[](int index) = 0;
    virtual const T& operator[](int index) const = 0;
    virtual T* GetBuffer() = 0;
};

namespace detail {

// Complex: S constructed elements; otherwise raw storage.
template <typename T, int S, bool Complex>
struct InlineStorage {
    T myItems[S];
    T* Get() { return myItems; }
};
template <typename T, int S>
struct InlineStorage<T, S, false> {
    alignas(T) unsigned char myBytes[sizeof(T) * S];
    T* Get() { return reinterpret_cast<T*>(myBytes); }
};

// The one implementation behind both templates; Complex selects element handling.
template <typename T, int N, typename Comparator, bool Complex>
class ArrayCore : public IArray<T> {
    static_assert(N >= 0);
    static_assert(Complex || std::is_trivially_copyable_v<T>, "byte-moved elements must be trivially copyable");

public:
    ArrayCore() { myData = InlineData(); }
    ~ArrayCore() override
    {
        if (myData != InlineData())
            FreeBlock(myData);
    }
    ArrayCore(const ArrayCore&) = delete;
    ArrayCore& operator=(const ArrayCore&) = delete;

    void AddN(const T* items, int count) override
    {
        if (count <= 0)
            return;
        QV_ASSERT(items != nullptr);
        int64_t needed = int64_t(myCount) + count;
        if (myCapacity < needed) {
            int64_t doubled = 2 * int64_t(myCapacity);
            if (Inside(items)) {
                // Appending part of itself: the elements move to the new block with the rest.
                ptrdiff_t offset = items - myData;
                QV_ASSERT(offset + count <= myCount);
                ReserveChecked(doubled > needed ? doubled : needed);
                items = myData + offset;
            } else {
                ReserveChecked(doubled > needed ? doubled : needed);
            }
        }
        if constexpr (Complex) {
            for (int i = 0; i < count; ++i)
                myData[myCount + i] = items[i];
        } else {
            memmove(static_cast<void*>(myData + myCount), items, static_cast<size_t>(count) * sizeof(T));
        }
        myCount += count;
    }

    int Add(const T& item) override
    {
        if (myCount == myCapacity) {
            if (Inside(&item)) {
                T copy(item);  // the growth frees the block item lives in
                GrowForOne();
                return StoreLast(copy);
            }
            GrowForOne();
        }
        return StoreLast(item);
    }

    int AddUnique(const T& item) override
    {
        if (Find(item) >= 0)
            return -1;
        return Add(item);
    }

    void RemoveAtIndex(int index) override
    {
        CheckIndex(index);
        ShiftDown(index, 1);
        --myCount;
    }

    void RemoveItem(const T& item) override
    {
        int index = Find(item);
        if (index >= 0)
            RemoveAtIndex(index);
    }

    void RemoveCyclicItem(const T& item) override
    {
        int index = Find(item);
        if (index >= 0)
            RemoveCyclicAtIndex(index);
    }

    void RemoveCyclicAtIndex(int index) override
    {
        CheckIndex(index);
        --myCount;
        if (index != myCount)
            CopySlot(index, myCount);
    }

    void RemoveFirstN(int count) override
    {
        if (static_cast<uint32_t>(count) < static_cast<uint32_t>(myCount)) {
            if (count > 0) {
                ShiftDown(0, count);
                myCount -= count;
            }
        } else {
            myCount = 0;
        }
    }

    T RemoveLast() override
    {
        QV_ASSERT(myCount > 0);
        --myCount;
        return myData[myCount];
    }

    void RemoveAll() override { myCount = 0; }

    void Truncate(int count) override
    {
        if (static_cast<uint32_t>(count) <= static_cast<uint32_t>(myCount))
            myCount = count;
    }

    void Reserve(int count) override { ReserveChecked(count); }

    int Count() const override { return myCount; }
    int Capacity() const { return myCapacity; }

    int Find(const T& item) const override
    {
        for (int i = 0; i < myCount; ++i) {
            if (Comparator::Equal(myData[i], item))
                return i;
        }
        return -1;
    }

    T& operator[](int index) override
    {
        CheckIndex(index);
        return myData[index];
    }
    const T& operator[](int index) const override
    {
        CheckIndex(index);
        return myData[index];
    }
    T* GetBuffer() override { return myData; }
    const T* GetBuffer() const { return myData; }

    int InsertAtIndex(const T& item, int index)
    {
        if (index < 0 || index >= myCount)
            return Add(item);
        if (Inside(&item) || myCount == myCapacity) {
            T copy(item);
            if (myCount == myCapacity)
                GrowForOne();
            return InsertInPlace(copy, index);
        }
        return InsertInPlace(item, index);
    }

    void SetSize(int count)
    {
        QV_ASSERT(count >= 0);
        Reserve(count);
        myCount = count;
    }

    // Range-for over the elements in use.
    T* begin() { return myData; }
    T* end() { return myData + myCount; }
    const T* begin() const { return myData; }
    const T* end() const { return myData + myCount; }

protected:
    T* InlineData() { return myInline.Get(); }

    int myCount = 0;
    int myCapacity = N;
    T* myData;

private:
    static constexpr int kInlineSlots = N > 0 ? N : 1;
    // A byte count past 32 bits is a bug in the caller, not an allocation to attempt.
    static constexpr uint64_t kMaxBytes = 0xFFFFFFFFull;

    void CheckIndex(int index) const { QV_ASSERT(static_cast<uint32_t>(index) < static_cast<uint32_t>(myCount)); }

    bool Inside(const T* item) const { return item >= myData && item < myData + myCapacity; }

    void GrowForOne() { ReserveChecked(myCapacity == 0 ? 2 : 2 * int64_t(myCapacity)); }

    int StoreLast(const T& item)
    {
        myData[myCount] = item;
        return myCount++;
    }

    int InsertInPlace(const T& item, int index)
    {
        if constexpr (Complex) {
            for (int j = myCount; j > index; --j)
                myData[j] = myData[j - 1];
        } else {
            memmove(static_cast<void*>(myData + index + 1), myData + index,
                    static_cast<size_t>(myCount - index) * sizeof(T));
        }
        myData[index] = item;
        ++myCount;
        return index;
    }

    // Moves the elements after [index, index + count) down over it, keeping their order.
    void ShiftDown(int index, int count)
    {
        if constexpr (Complex) {
            for (int j = index; j + count < myCount; ++j)
                myData[j] = myData[j + count];
        } else {
            memmove(static_cast<void*>(myData + index), myData + index + count,
                    static_cast<size_t>(myCount - index - count) * sizeof(T));
        }
    }

    void CopySlot(int to, int from)
    {
        if constexpr (Complex)
            myData[to] = myData[from];
        else
            memcpy(static_cast<void*>(myData + to), myData + from, sizeof(T));
    }

    void ReserveChecked(int64_t count)
    {
        if (myCapacity >= count)
            return;
        if (count < 2)
            count = 2;
        QV_ASSERT(count <= 0x7FFFFFFF && uint64_t(count) * sizeof(T) <= kMaxBytes);
        int capacity = static_cast<int>(count);
        T* fresh;
        if constexpr (Complex) {
            fresh = new T[static_cast<size_t>(capacity)];
            for (int i = 0; i < myCount; ++i)
                fresh[i] = std::move(myData[i]);
        } else {
            fresh = static_cast<T*>(::operator new[](static_cast<size_t>(capacity) * sizeof(T)));
            if (myCount > 0)
                memcpy(static_cast<void*>(fresh), myData, static_cast<size_t>(myCount) * sizeof(T));
        }
        T* old = myData;
        myData = fresh;
        myCapacity = capacity;
        if (old != InlineData())
            FreeBlock(old);
    }

    static void FreeBlock(T* block)
    {
        if constexpr (Complex)
            delete[] block;
        else
            ::operator delete[](static_cast<void*>(block));
    }

    InlineStorage<T, kInlineSlots, Complex> myInline;
};

} // namespace detail

// A growable array of plain elements moved as bytes, compared with ==.
template <typename T, int N>
class HybridArray final : public detail::ArrayCore<T, N, DefaultComparator, false> {
};

// A growable array with a comparator and an item policy (FastItem or ComplexItem).
template <typename T, int N, typename Comparator = DefaultComparator, typename Item = ComplexItem>
class SafeHybridArray final : public detail::ArrayCore<T, N, Comparator, Item::kComplex> {
    using Core = detail::ArrayCore<T, N, Comparator, Item::kComplex>;

public:
    T* End() { return Core::myData + Core::myCount; }
};

} // namespace qv::common
