#pragma once
// One segment of spherical quadrangle interpolation between two orientation keys.

#include "system/math/quaternion.h"

struct alignas(16) SquadSegment {
    zefQuaternion q0, q1; // keys
    zefQuaternion s0, s1; // controls

    void Build(const zefQuaternion& previous, const zefQuaternion& key0, const zefQuaternion& key1,
               const zefQuaternion& next);
    zefQuaternion Evaluate(float t) const;
};
