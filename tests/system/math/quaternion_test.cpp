#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using MathTesting::Bits;

using MathTesting::RandomUnitQuaternion;

// Double reference of the Hamilton product a ⊗ b.
void HamiltonD(const zefQuaternion& a, const zefQuaternion& b, double r[4]) {
    const double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
    r[0] = aw * bx + ax * bw + ay * bz - az * by;
    r[1] = aw * by - ax * bz + ay * bw + az * bx;
    r[2] = aw * bz + ax * by - ay * bx + az * bw;
    r[3] = aw * bw - ax * bx - ay * by - az * bz;
}

bool SameRotation(const zefQuaternion& a, const zefQuaternion& b, float tol) {
    const zefVector4 va = a.AsVector(), vb = b.AsVector();
    return zefVector4::IsNearlyEqual(va, vb, tol) || zefVector4::IsNearlyEqual(va, zefVector4::Negate(vb), tol);
}

TEST(Quaternion, ProductMatchesScalarModelAndDoubleReference) {
    std::mt19937 rng(3);
    for (int n = 0; n < 1000; ++n) {
        const zefQuaternion a = RandomUnitQuaternion(rng), b = RandomUnitQuaternion(rng);
        const zefQuaternion p = a * b;
        // Scalar model in the documented order.
        const float mx = ((a.w * b.x + a.x * b.w) + a.y * b.z) + a.z * -b.y;
        const float my = ((a.w * b.y + a.x * -b.z) + a.y * b.w) + a.z * b.x;
        const float mz = ((a.w * b.z + a.x * b.y) + a.y * -b.x) + a.z * b.w;
        const float mw = ((a.w * b.w + a.x * -b.x) + a.y * -b.y) + a.z * -b.z;
        ASSERT_EQ(Bits(p.x), Bits(mx));
        ASSERT_EQ(Bits(p.y), Bits(my));
        ASSERT_EQ(Bits(p.z), Bits(mz));
        ASSERT_EQ(Bits(p.w), Bits(mw));
        double r[4];
        HamiltonD(a, b, r);
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR((&p.x)[i], r[i], 1e-6);
    }
}

TEST(Quaternion, RotationConventions) {
    const zefQuaternion q = zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), Math::HalfPi);
    const zefVector4 v = zefQuaternion::RotateVector(q, zefVector4::UnitX());
    EXPECT_TRUE(zefVector4::IsNearlyEqual(v, zefVector4::UnitY(), 1e-6f));
    EXPECT_EQ(v.w, 0.0f);
    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, q);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(m.TransformVector(zefVector4::UnitX()), zefVector4::UnitY(), 1e-6f));
    const zefVector4 back = zefQuaternion::InverseRotateVector(q, v);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(back, zefVector4::UnitX(), 1e-6f));

    zefQuaternion::ToMatrix(&m, zefQuaternion::Identity());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m.row[r], zefMatrix44::Identity()->row[r]);
    EXPECT_EQ(zefQuaternion::FromAxisAngle(zefVector4::Zero(), 1.0f), zefQuaternion::Identity());
    // The axis need not be of unit length.
    EXPECT_TRUE(SameRotation(zefQuaternion::FromAxisAngle(zefVector4::Set(0, 0, 5, 0), Math::HalfPi), q, 1e-7f));

    // ToMatrix(a ⊗ b) = ToMatrix(b) × ToMatrix(a); RotateVector agrees with the matrix.
    std::mt19937 rng(5);
    for (int n = 0; n < 200; ++n) {
        const zefQuaternion a = RandomUnitQuaternion(rng), b = RandomUnitQuaternion(rng);
        zefMatrix44 ma, mb, mab, prod;
        zefQuaternion::ToMatrix(&ma, a);
        zefQuaternion::ToMatrix(&mb, b);
        zefQuaternion::ToMatrix(&mab, a * b);
        zefMatrix44::Multiply(&prod, ma, mb);
        for (int r = 0; r < 4; ++r)
            ASSERT_TRUE(zefVector4::IsNearlyEqual(prod.row[r], mab.row[r], 1e-5f));
        const zefVector4 p = zefVector4::Set(1.5f, -2.0f, 0.25f, 0.0f);
        ASSERT_TRUE(zefVector4::IsNearlyEqual(zefQuaternion::RotateVector(a, p), ma.TransformVector(p), 1e-5f));
    }
}

TEST(Quaternion, MatrixRoundTripIncludingHalfTurns) {
    std::mt19937 rng(9);
    std::vector<zefQuaternion> cases = {
        zefQuaternion::Set(1, 0, 0, 0), zefQuaternion::Set(0, 1, 0, 0), zefQuaternion::Set(0, 0, 1, 0),
        zefQuaternion::Identity(),      zefQuaternion::Set(0, 0.70710678f, 0.70710678f, 0),
    };
    for (int n = 0; n < 500; ++n)
        cases.push_back(RandomUnitQuaternion(rng));
    for (const zefQuaternion& q : cases) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        zefMatrix44 m;
        zefQuaternion::ToMatrix(&m, q);
        EXPECT_TRUE(SameRotation(zefQuaternion::FromMatrix(m), q, 2e-6f));
    }
    // Half turns take the largest-diagonal branch exactly.
    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, zefQuaternion::Set(0, 1, 0, 0));
    EXPECT_EQ(zefQuaternion::FromMatrix(m), zefQuaternion::Set(0, 1, 0, 0));
}

TEST(Quaternion, AxisAngleConjugateInverse) {
    const zefQuaternion q = zefQuaternion::FromAxisAngle(zefVector4::Set(1, 2, 2, 0), 1.2f);
    zefVector4 axis;
    float angle;
    q.ToAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, 1.2f, 1e-6);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(axis, zefVector4::Set(1.0f / 3, 2.0f / 3, 2.0f / 3, 0), 1e-6f));
    EXPECT_EQ(zefQuaternion::Conjugate(q), zefQuaternion::Set(-q.x, -q.y, -q.z, q.w));
    const zefQuaternion s = zefQuaternion::Set(0, 0, 2, 0); // norm² 4
    EXPECT_EQ(zefQuaternion::Inverse(s), zefQuaternion::Set(0, 0, -0.5f, 0));
    EXPECT_TRUE(SameRotation(q * zefQuaternion::Inverse(q), zefQuaternion::Identity(), 1e-6f));
}

TEST(Quaternion, FromTwoVectors) {
    const zefVector4 x = zefVector4::UnitX(), y = zefVector4::UnitY();
    const zefVector4 mx = zefVector4::Negate(x);
    EXPECT_EQ(zefQuaternion::FromTwoVectors(x, mx), zefQuaternion::Set(1, 0, 0, 0));
    EXPECT_EQ(zefQuaternion::FromTwoVectorsRaw(x, mx), zefQuaternion::Set(1, 0, 0, 0));
    const zefQuaternion q = zefQuaternion::FromTwoVectors(x, y);
    EXPECT_EQ(q, zefQuaternion::Set(0, 0, 0.70710678f, 0.70710678f));
    EXPECT_EQ(zefQuaternion::FromTwoVectorsRaw(x, y), zefQuaternion::Set(0, 0, 1, 1));
    std::mt19937 rng(2);
    std::normal_distribution<float> d;
    for (int n = 0; n < 200; ++n) {
        const zefVector4 u = zefVector4::Set(d(rng), d(rng), d(rng), 0).GetNormalized();
        const zefVector4 v = zefVector4::Set(d(rng), d(rng), d(rng), 0).GetNormalized();
        const zefVector4 r = zefQuaternion::RotateVector(zefQuaternion::FromTwoVectors(u, v), u);
        if (zefVector4::Dot3(u, v) > -0.99f) {
            ASSERT_TRUE(zefVector4::IsNearlyEqual(r, v, 1e-4f));
        }
    }
}

TEST(Quaternion, EulerRoundTrip) {
    const struct { float a, b, c; } cases[] = {
        {0.3f, 0.2f, 0.1f}, {-2.5f, 1.2f, 3.0f}, {1.0f, -1.5f, -0.5f}, {0.0f, 0.0f, 0.0f}, {3.0f, 0.7f, -3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        const zefQuaternion q = zefQuaternion::FromEuler(c.a, c.b, c.c);
        // q_y(a) ⊗ q_x(b) ⊗ q_z(c).
        const zefQuaternion r = zefQuaternion::FromAxisAngle(zefVector4::UnitY(), c.a) *
                                zefQuaternion::FromAxisAngle(zefVector4::UnitX(), c.b) *
                                zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), c.c);
        EXPECT_TRUE(SameRotation(q, r, 1e-6f));
        float a, b, cc;
        q.ToEulerAngles(&a, &b, &cc);
        EXPECT_NEAR(a, c.a, 2e-5);
        EXPECT_NEAR(b, c.b, 2e-5);
        EXPECT_NEAR(cc, c.c, 2e-5);
    }
    // At b = pi/2 exactly (h = 0) the first angle is 0.
    const zefQuaternion g = zefQuaternion::Set(0.70710678f, 0, 0, 0.70710678f);
    float a, b, c;
    g.ToEulerAngles(&a, &b, &c);
    EXPECT_NEAR(b, Math::HalfPi, 1e-3);
    EXPECT_EQ(a, 0.0f);
    // h exactly 0: the first angle is 0 and the third takes the whole turn about the vertical.
    const zefQuaternion e = zefQuaternion::Set(0.5f, 0.5f, -0.5f, 0.5f);
    e.ToEulerAngles(&a, &b, &c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, Math::HalfPi);
}

TEST(Quaternion, SlerpNlerpAndInterpolate) {
    std::mt19937 rng(4);
    const zefQuaternion a = RandomUnitQuaternion(rng);
    EXPECT_EQ(zefQuaternion::Slerp(a, a, 0.3f), a);
    const zefQuaternion na = zefQuaternion::FromVector(zefVector4::Negate(a.AsVector()));
    EXPECT_EQ(zefQuaternion::Slerp(a, na, 0.3f), na);

    const zefQuaternion q0 = zefQuaternion::Identity();
    const zefQuaternion q1 = zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), 2.0f);
    const zefQuaternion half = zefQuaternion::Slerp(q0, q1, 0.5f);
    EXPECT_TRUE(SameRotation(half, zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), 1.0f), 1e-6f));
    // Shorter arc: -q1 is the same rotation and gives the same result.
    const zefQuaternion nq1 = zefQuaternion::FromVector(zefVector4::Negate(q1.AsVector()));
    EXPECT_TRUE(SameRotation(zefQuaternion::Slerp(q0, nq1, 0.5f), half, 1e-6f));
    // The long way goes round the other side: half of 2pi - 2 the other way.
    const zefQuaternion longHalf = zefQuaternion::SlerpLongWay(q0, q1, 0.5f);
    EXPECT_TRUE(SameRotation(longHalf, zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), 1.0f - Math::Pi), 1e-5f));

    const zefQuaternion n = zefQuaternion::Nlerp(q0, q1, 0.25f);
    zefQuaternion m = zefQuaternion::FromVector(
        zefVector4::Add(zefVector4::GetScaled(q0.AsVector(), 0.75f), zefVector4::GetScaled(q1.AsVector(), 0.25f)));
    m.Normalize();
    EXPECT_EQ(n, m);

    // The switch sits exactly at the bit pattern 0x3F7D466B of the dot product.
    const float at = 0.98935574f;
    ASSERT_EQ(Bits(at), 0x3F7D466Bu);
    const float below = std::nextafter(at, 0.0f);
    const struct { float d; bool slerp; } cases[] = {{at, false}, {below, true}, {-0.5f, true}, {0.9999f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        // Two unit quaternions whose dot product is c.d (w-lane and x-lane only).
        const zefQuaternion p = zefQuaternion::Set(0, 0, 0, 1);
        const zefQuaternion r = zefQuaternion::Set(std::sqrt(1.0f - c.d * c.d), 0, 0, c.d);
        ASSERT_EQ(zefQuaternion::Dot(p, r), c.d);
        const zefQuaternion got = zefQuaternion::InterpolateScalar(p, r, 0.3f);
        const zefQuaternion want = c.slerp ? zefQuaternion::Slerp(p, r, 0.3f) : zefQuaternion::Nlerp(p, r, 0.3f);
        EXPECT_EQ(got, want);
    }
}

TEST(Quaternion, InterpolateAroundAxisKeepsTheSense) {
    const zefVector4 z = zefVector4::UnitZ();
    const zefQuaternion a = zefQuaternion::FromAxisAngle(z, 0.5f);
    const zefQuaternion b = zefQuaternion::FromAxisAngle(zefVector4::Negate(z), 0.5f); // -0.5 about z
    // b is taken as the turn of 2pi - 0.5 about +z, so the positive sweep passes pi.
    const zefQuaternion s = zefQuaternion::InterpolateAroundAxis(a, b, 0.5f, z, false);
    EXPECT_TRUE(SameRotation(s, zefQuaternion::FromAxisAngle(z, Math::Pi), 1e-5f));
    const zefQuaternion o = zefQuaternion::InterpolateAroundAxis(a, b, 0.5f, z, true);
    EXPECT_TRUE(SameRotation(o, zefQuaternion::Identity(), 1e-6f));
    // Near-identity rotations take the reference axis.
    const zefQuaternion c = zefQuaternion::FromAxisAngle(z, 1.0f);
    EXPECT_TRUE(SameRotation(zefQuaternion::InterpolateAroundAxis(zefQuaternion::Identity(), c, 0.5f, z, false),
                             zefQuaternion::FromAxisAngle(z, 0.5f), 1e-6f));
}

} // namespace
