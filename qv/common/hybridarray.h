#pragma once
// A growable array whose first N elements live inside the object; elements are plain
// bytes (pointers, numbers, small records), copied with memcpy.

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "qv/common/logger.h"

namespace qv::common {

template <typename T, int N>
class HybridArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    HybridArray() = default;
    ~HybridArray()
    {
        if (myData != myInline)
            free(myData);
    }
    HybridArray(const HybridArray&) = delete;
    HybridArray& operator=(const HybridArray&) = delete;

    int Count() const { return myCount; }
    int Capacity() const { return myCapacity; }
    T& operator[](int index)
    {
        QV_ASSERT(index >= 0 && index < myCount);
        return myData[index];
    }
    const T& operator[](int index) const
    {
        QV_ASSERT(index >= 0 && index < myCount);
        return myData[index];
    }
    // Returns false when memory runs out (nothing changes).
    bool Add(const T& item)
    {
        if (myCount == myCapacity) {
            int grown = myCapacity < 4 ? 4 : myCapacity * 2;
            T* data = static_cast<T*>(malloc(sizeof(T) * static_cast<size_t>(grown)));
            if (!data)
                return false;
            if (myCount > 0)
                memcpy(static_cast<void*>(data), myData, sizeof(T) * static_cast<size_t>(myCount));
            if (myData != myInline)
                free(myData);
            myData = data;
            myCapacity = grown;
        }
        myData[myCount++] = item;
        return true;
    }

private:
    int myCount = 0;
    int myCapacity = N;
    T myInline[N > 0 ? N : 1];
    T* myData = myInline;
};

} // namespace qv::common
