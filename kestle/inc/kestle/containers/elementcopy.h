#pragma once
// Copying a value into raw element storage. A copy constructor cannot report a
// refused allocation, so a type whose copy can be refused declares an overload
// of TryCopyConstruct beside itself (found by argument-dependent lookup) that
// reports it; the containers then leave themselves as they were.

#include <new>

namespace Kestle {

// Constructs a copy of from at at. False when the copy was refused; the value at
// at is then constructed all the same and must be destroyed.
template <typename T>
bool TryCopyConstruct(T* at, const T& from) {
    new (at) T(from);
    return true;
}

} // namespace Kestle
