#pragma once
// The dot product of two vectors summed in double, for overlap tests whose terms nearly cancel.

#include "system/math/vector3.h"

namespace Math {

inline double Dot(const zefVector3& a, const zefVector3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

} // namespace Math
