#pragma once
// Small helpers the trajectory files share.

#include "system/math/quaternion.h"

#include <cmath>

namespace TrajectoryMath {

// Lengths, angles and parameter steps below this count as zero.
inline constexpr float kTiny = 0.0005f;

inline float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// A zero quaternion stays as it is.
inline zefQuaternion Normalised(const zefQuaternion& q) {
    const float n = std::sqrt(zefQuaternion::Dot(q, q));
    return n > 0.0f ? zefQuaternion::Set(q.x / n, q.y / n, q.z / n, q.w / n) : q;
}

} // namespace TrajectoryMath
