#pragma once
// A rigid transform: a position (w = 0) followed by a rotation.

#include "system/math/quaternion.h"
#include "system/math/vector4.h"

struct alignas(16) Transform {
    zefVector4 position;
    zefQuaternion rotation;

    static Transform Identity() { return Transform{zefVector4::Zero(), zefQuaternion::Identity()}; }
};
