#pragma once
// Points and their comparison for the curve tests.

#include "system/math/vector4.h"

#include <gtest/gtest.h>

inline zefVector4 V(float x, float y, float z) { return zefVector4::Set(x, y, z, 0.0f); }

inline void ExpectNear(const zefVector4& actual, const zefVector4& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
