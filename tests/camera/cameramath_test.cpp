#include "camera/cameramath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CameraMath, LookAtFrames) {
    const zefVector4 eye = zefVector4::Set(1, 2, 3, 0);
    zefMatrix44 m;
    CameraMath::LookAtMatrix(&m, eye, zefVector4::Set(1, 12, 3, 0), zefVector4::UnitZ());
    EXPECT_EQ(m.row[0], zefVector4::UnitX());
    EXPECT_EQ(m.row[1], zefVector4::UnitY());
    EXPECT_EQ(m.row[2], zefVector4::UnitZ());
    EXPECT_EQ(m.row[3], zefVector4::Set(1, 2, 3, 1));

    // Looking straight down: the up vector is replaced by +y.
    CameraMath::LookAtMatrix(&m, eye, zefVector4::Set(1, 2, -7, 0), zefVector4::UnitZ());
    EXPECT_EQ(m.row[1], zefVector4::Set(0, 0, -1, 0));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(m.row[0], zefVector4::Set(1, 0, 0, 0), 1e-6f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(m.row[2], zefVector4::Set(0, 1, 0, 0), 1e-6f));

    const struct { zefVector4 to; } targets[] = {
        {zefVector4::Set(5, -3, 4, 0)}, {zefVector4::Set(-8, 2, 3.5f, 0)}, {zefVector4::Set(1, 2.05f, 3, 0)},
    };
    for (const auto& t : targets) {
        zefQuaternion q;
        LookAtRotation(&q, eye, t.to, zefVector4::UnitZ());
        EXPECT_NEAR(zefQuaternion::Dot(q, q), 1.0f, 1e-5);
        zefVector4 target = t.to;
        if (zefVector4::Sub(t.to, eye).Length() < 0.1f)
            target = zefVector4::Add(target, zefVector4::Set(0.1f, 0.1f, 0.1f, 0));
        const zefVector4 look = zefQuaternion::RotateVector(q, zefVector4::UnitY());
        EXPECT_TRUE(zefVector4::IsNearlyEqual(look, zefVector4::Sub(target, eye).GetNormalized(), 1e-5f));
        // No roll: the frame's x axis stays horizontal.
        EXPECT_NEAR(zefQuaternion::RotateVector(q, zefVector4::UnitX()).z, 0.0f, 1e-5);
    }
    // Coincident points still give a rotation.
    zefQuaternion q;
    LookAtRotation(&q, eye, eye, zefVector4::UnitZ());
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
}

} // namespace
