#pragma once
// What the math tests share: exact float bits, points, near-equality and random rotations.

#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace MathTesting {

inline uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

inline zefVector4 P(float x, float y, float z = 0.0f) { return zefVector4::Set3(x, y, z); }

inline void ExpectNear(const zefVector4& a, const zefVector4& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline zefQuaternion RandomUnitQuaternion(std::mt19937& rng) {
    std::normal_distribution<float> d;
    zefQuaternion q = zefQuaternion::Set(d(rng), d(rng), d(rng), d(rng));
    q.Normalize();
    return q;
}

} // namespace MathTesting
