#include "system/math/vector.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using MathTesting::Bits;

// Scalar float models that add in the fixed orders.
float Dot4Model(const zefVector4& a, const zefVector4& b) {
    const float px = a.x * b.x, py = a.y * b.y, pz = a.z * b.z, pw = a.w * b.w;
    return (px + pz) + (py + pw);
}
float Dot3Model(const zefVector4& a, const zefVector4& b) {
    const float px = a.x * b.x, py = a.y * b.y, pz = a.z * b.z;
    return (px + pz) + py;
}

zefVector4 RandomVector(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    return zefVector4::Set(d(rng), d(rng), d(rng), d(rng));
}

void ExpectBitsEqual(const zefVector4& a, const zefVector4& b) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bits(a.GetComponent(i)), Bits(b.GetComponent(i))) << "lane " << i;
}

TEST(Vector4, HorizontalSumsMatchTheScalarOrder) {
    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        const zefVector4 a = RandomVector(rng), b = RandomVector(rng);
        ASSERT_EQ(Bits(zefVector4::Dot(a, b)), Bits(Dot4Model(a, b)));
        ASSERT_EQ(Bits(zefVector4::Dot3(a, b)), Bits(Dot3Model(a, b)));
        ASSERT_EQ(Bits(a.LengthSquared2()), Bits(a.x * a.x + a.y * a.y));
        ASSERT_EQ(Bits(a.Length()), Bits(std::sqrt(Dot4Model(a, a))));
        ASSERT_EQ(Bits(a.Length3()), Bits(std::sqrt(Dot3Model(a, a))));
        const zefVector4 splat = zefVector4::Dot3Splat(a, b);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(Bits(splat.GetComponent(i)), Bits(Dot3Model(a, b)));
        const zefVector4 d = zefVector4::Sub(a, b);
        ASSERT_EQ(Bits(zefVector4::DistanceSquared3(a, b)), Bits(Dot3Model(d, d)));
    }
    // An order that differs from (x+z)+(y+w) shows on these lanes.
    const zefVector4 a = zefVector4::Set(1e8f, 1.0f, -1e8f, 1.0f);
    EXPECT_EQ(zefVector4::Dot(a, zefVector4::Splat(1.0f)), 2.0f);
}

TEST(Vector4, LaneOperationsMatchTheScalarModel) {
    std::mt19937 rng(11);
    for (int n = 0; n < 500; ++n) {
        const zefVector4 a = RandomVector(rng), b = RandomVector(rng), c = RandomVector(rng);
        const zefVector4 cross = zefVector4::Cross3(a, b);
        ExpectBitsEqual(cross, zefVector4::Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z,
                                               a.x * b.y - a.y * b.x, a.w * b.w - a.w * b.w));
        ExpectBitsEqual(zefVector4::MulAdd(a, b, c),
                        zefVector4::Set(a.x * b.x + c.x, a.y * b.y + c.y, a.z * b.z + c.z, a.w * b.w + c.w));
        ExpectBitsEqual(zefVector4::NegMulSub(a, b, c),
                        zefVector4::Set(c.x - a.x * b.x, c.y - a.y * b.y, c.z - a.z * b.z, c.w - a.w * b.w));
        const float len = std::sqrt(Dot4Model(a, a));
        ExpectBitsEqual(a.GetNormalized(), zefVector4::Set(a.x / len, a.y / len, a.z / len, a.w / len));
        ExpectBitsEqual(zefVector4::DivScalar(a, 3.0f), zefVector4::Set(a.x / 3.0f, a.y / 3.0f, a.z / 3.0f, a.w / 3.0f));
    }
}

TEST(Vector4, ZeroNegativeZeroAndNaN) {
    zefVector4 z = zefVector4::Zero();
    const zefVector4 n = zefVector4::Negate(z);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bits(n.GetComponent(i)), 0x80000000u);
    EXPECT_TRUE(n == z);
    EXPECT_FALSE(n != z);
    const zefVector4 g = z.GetNormalized();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isnan(g.GetComponent(i)));
    z.NormalizeIfNonZero();
    ExpectBitsEqual(z, zefVector4::Zero());
    zefVector4 v = zefVector4::Set(3.0f, 0.0f, 4.0f, 0.0f);
    v.NormalizeIfNonZero();
    EXPECT_EQ(v, zefVector4::Set(0.6f, 0.0f, 0.8f, 0.0f));
}

TEST(Vector4, CrossKeepsWZero) {
    const zefVector4 a = zefVector4::Set(1, 2, 3, 0), b = zefVector4::Set(-4, 5, 0.5f, 0);
    EXPECT_EQ(zefVector4::Cross3(a, b).w, 0.0f);
    const zefVector4 c = zefVector4::Set(1, 2, 3, 7.5f), d = zefVector4::Set(-4, 5, 0.5f, -3.25f);
    EXPECT_EQ(zefVector4::Cross3(c, d).w, 0.0f);
    EXPECT_EQ(zefVector4::Cross3(zefVector4::UnitX(), zefVector4::UnitY()), zefVector4::UnitZ());
}

TEST(Vector4, Tolerances) {
    const zefVector4 a = zefVector4::Set(1, 2, 3, 4);
    const struct { float d; bool eps; bool wide; } cases[] = {
        {0.001f, true, true}, {0.0011f, false, false}, {-0.001f, true, true}, {0.0f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        // Built from 0 so that the lane differs by exactly the float c.d.
        const zefVector4 z = zefVector4::Set(0, c.d, 0, 0);
        EXPECT_EQ(zefVector4::IsNearlyEqual(zefVector4::Zero(), z, Math::Epsilon{0.0005f}), c.eps);
        EXPECT_EQ(zefVector4::IsNearlyEqual(zefVector4::Zero(), z, 0.001f), c.wide);
        EXPECT_EQ(z.IsNearlyZero(), c.eps);
    }
    EXPECT_TRUE(zefVector4::IsNearlyEqual(a, a, zefVector4::Zero()));
    EXPECT_FALSE(zefVector4::IsNearlyEqual(a, zefVector4::Set(1, 2, 3, 4.5f), zefVector4::Set(1, 1, 1, 0.4f)));
    EXPECT_TRUE(a.IsWithinAbs(4.0f));
    EXPECT_FALSE(a.IsWithinAbs(3.9f));
}

TEST(Vector4, MasksSelectCompareSplat) {
    const zefVector4 a = zefVector4::Set(1, 2, 3, 4), b = zefVector4::Set(5, 6, 7, 8);
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskXZ()), zefVector4::Set(5, 2, 7, 4));
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskYW()), zefVector4::Set(1, 6, 3, 8));
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskW()), zefVector4::Set(1, 2, 3, 8));
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskXYZ()), zefVector4::Set(5, 6, 7, 4));
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskXY()), zefVector4::Set(5, 6, 3, 4));
    EXPECT_EQ(zefVector4::Select(a, b, zefVector4::MaskYZ()), zefVector4::Set(1, 6, 7, 4));
    EXPECT_EQ(zefVector4::Abs(zefVector4::Set(-1, 2, -0.0f, -4)), zefVector4::Set(1, 2, 0, 4));
    EXPECT_TRUE(zefVector4::AllLess(a, b));
    EXPECT_FALSE(zefVector4::AllLess(a, zefVector4::Set(5, 6, 7, 4)));
    EXPECT_TRUE(zefVector4::AllLessEqual(a, zefVector4::Set(5, 6, 7, 4)));
    EXPECT_TRUE(zefVector4::AllGreater(b, a));
    EXPECT_TRUE(zefVector4::AllGreaterEqual(b, b));
    const zefVector4 m = zefVector4::Less(a, zefVector4::Set(2, 2, 4, 0));
    EXPECT_EQ(Bits(m.x), 0xFFFFFFFFu);
    EXPECT_EQ(Bits(m.y), 0u);
    EXPECT_EQ(Bits(m.z), 0xFFFFFFFFu);
    EXPECT_EQ(Bits(m.w), 0u);
    EXPECT_EQ(zefVector4::SplatZ(a), zefVector4::Splat(3));
    EXPECT_EQ(zefVector4::SplatW(a), zefVector4::Splat(4));
    EXPECT_EQ(zefVector4::ZeroZ(a), zefVector4::Set(1, 2, 0, 4));
    EXPECT_EQ(zefVector4::ZeroZW(a), zefVector4::Set(1, 2, 0, 0));
    EXPECT_EQ(zefVector4::Sqrt(zefVector4::Set(4, 9, 16, 25)), zefVector4::Set(2, 3, 4, 5));
}

TEST(Vector4, Swizzles) {
    const zefVector4 a = zefVector4::Set(1, 2, 3, 4), b = zefVector4::Set(5, 6, 7, 8);
    EXPECT_EQ((zefVector4::Permute<2, 3, 0, 1>(a)), zefVector4::Set(3, 4, 1, 2));
    EXPECT_EQ((zefVector4::Permute<1, 0, 0, 2>(a)), zefVector4::Set(2, 1, 1, 3));
    EXPECT_EQ((zefVector4::Permute2<0, 1, 6, 7>(a, b)), zefVector4::Set(1, 2, 7, 8));
    EXPECT_EQ((zefVector4::Permute2<2, 3, 4, 5>(a, b)), zefVector4::Set(3, 4, 5, 6));
    EXPECT_EQ((zefVector4::Permute2<4, 5, 2, 3>(a, b)), zefVector4::Set(5, 6, 3, 4));
    EXPECT_EQ((zefVector4::Permute2<2, 5, 6, 0>(a, b)), zefVector4::Set(3, 6, 7, 1));
    EXPECT_EQ((zefVector4::Permute2<1, 4, 1, 4>(a, b)), zefVector4::Set(2, 5, 2, 5));
    EXPECT_EQ((zefVector4::Permute2<0, 4, 5, 3>(a, b)), zefVector4::Set(1, 5, 6, 4));
    EXPECT_EQ((zefVector4::Permute2<6, 1, 7, 3>(a, b)), zefVector4::Set(7, 2, 8, 4));
    EXPECT_EQ((zefVector4::Permute2<0, 1, 2, 6>(a, b)), zefVector4::Set(1, 2, 3, 7));
}

TEST(Vector4, SphericalAndAngles) {
    float h, p, d;
    const zefVector4 o = zefVector4::Set(1, 2, 3, 0);
    zefVector4::ToSpherical(o, o, &h, &p, &d);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(h, 0.0f);

    const zefVector4 q = zefVector4::FromSpherical(o, 0.7f, -0.3f, 5.0f);
    zefVector4::ToSpherical(q, o, &h, &p, &d);
    EXPECT_NEAR(h, 0.7f, 1e-6);
    EXPECT_NEAR(p, -0.3f, 1e-6);
    EXPECT_NEAR(d, 5.0f, 1e-5);
    // Heading 0 looks along +y, positive headings turn towards +x.
    const zefVector4 f = zefVector4::FromSpherical(zefVector4::Zero(), Math::HalfPi, 0.0f, 1.0f);
    EXPECT_NEAR(f.x, 1.0f, 1e-7);
    EXPECT_NEAR(f.y, 0.0f, 1e-7);

    const zefVector4 u = zefVector4::Set(0.6f, 0.8f, 0, 0);
    EXPECT_EQ(zefVector4::Angle(u, u), 0.0f);
    EXPECT_FLOAT_EQ(zefVector4::Angle(u, zefVector4::Negate(u)), Math::Pi);
    const zefVector4 x = zefVector4::UnitX(), y = zefVector4::UnitY(), z = zefVector4::UnitZ();
    EXPECT_FLOAT_EQ(zefVector4::SignedAngle(x, y, z), Math::HalfPi);
    EXPECT_FLOAT_EQ(zefVector4::SignedAngle(y, x, z), -Math::HalfPi);
    EXPECT_FLOAT_EQ(zefVector4::SignedAngleNormalized(zefVector4::Set(3, 0, 0, 0), zefVector4::Set(0, -2, 0, 0),
                                                       zefVector4::Set(0, 0, 9, 0)),
                    -Math::HalfPi);
    const zefVector4 r = zefVector4::RotateAroundAxis(zefVector4::Set(2, 0, 0, 0), z, Math::HalfPi);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(r, y, 1e-6f));
}

TEST(Vector3, ExtendedPrecisionAndTolerances) {
    const zefVector3 a{1.0f, 2.0f, 3.0f}, b{-2.0f, 0.5f, 4.0f};
    EXPECT_EQ(zefVector3::Dot(a, b), 11.0f);
    EXPECT_EQ(zefVector3::Cross(a, b), (zefVector3{6.5f, -10.0f, 4.5f}));
    // Rounded once: 1e8 + 1 - 1e8 in double is 1.
    const zefVector3 big{1e8f, 1.0f, -1e8f};
    EXPECT_EQ(zefVector3::Dot(big, zefVector3{1.0f, 1.0f, 1.0f}), 1.0f);
    zefVector3 n{3.0f, 0.0f, 4.0f};
    n.Normalize();
    EXPECT_EQ(n, (zefVector3{0.6f, 0.0f, 0.8f}));
    EXPECT_EQ(a.Distance(zefVector3{1.0f, 5.0f, 7.0f}), 5.0f);
    EXPECT_TRUE((zefVector3{0.0005f, -0.0005f, 0.0f}).IsNearlyZero());
    EXPECT_FALSE((zefVector3{0.0006f, 0.0f, 0.0f}).IsNearlyZero());
    EXPECT_TRUE(a.IsNearlyEqual(zefVector3{1.0f, 2.0004f, 3.0f}));
    EXPECT_FALSE(a.IsNearlyEqual(zefVector3{1.0f, 2.0007f, 3.0f}));
    EXPECT_TRUE(a.IsNearlyEqualWide(zefVector3{1.0f, 2.0007f, 3.0f}));
    EXPECT_TRUE(zefVector3::Zero().IsNearlyZero(0.0f));
    EXPECT_EQ(&zefVector3::Zero(), &zefVector3::Zero());
    zefVector3 c = a;
    c += b;
    EXPECT_EQ(c, (zefVector3{-1.0f, 2.5f, 7.0f}));
    c /= 2.0f;
    EXPECT_EQ(c, (zefVector3{-0.5f, 1.25f, 3.5f}));
    EXPECT_TRUE(c != a);
}

} // namespace

namespace {

TEST(Vector4, StoredFormsMatchTheReturnedOnes) {
    const zefVector4 a = zefVector4::Set(1, 2, 3, 0), b = zefVector4::Set(-2, 0.5f, 4, 0);
    zefVector4 out;
    EXPECT_EQ(*zefVector4::Add(&out, a, b), zefVector4::Add(a, b));
    EXPECT_EQ(*zefVector4::Sub(&out, a, b), zefVector4::Sub(a, b));
    EXPECT_EQ(*zefVector4::MulComponents(&out, a, b), zefVector4::MulComponents(a, b));
    EXPECT_EQ(*zefVector4::MulAdd(&out, a, b, a), zefVector4::MulAdd(a, b, a));
    EXPECT_EQ(*zefVector4::Negate(&out, a), zefVector4::Negate(a));
    EXPECT_EQ(*zefVector4::Cross3(&out, a, b), zefVector4::Cross3(a, b));
    EXPECT_EQ(*zefVector4::GetNormalized(&out, a), a.GetNormalized());
    EXPECT_EQ(*zefVector4::RotateAroundAxis(&out, a, zefVector4::UnitZ(), 0.5f),
              zefVector4::RotateAroundAxis(a, zefVector4::UnitZ(), 0.5f));
    // The output may be an input.
    out = a;
    zefVector4::Add(&out, out, b);
    EXPECT_EQ(out, zefVector4::Add(a, b));
}

} // namespace
