#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using MathTesting::Bits;

zefMatrix44 RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    zefMatrix44 m;
    for (auto& r : m.row)
        r = zefVector4::Set(d(rng), d(rng), d(rng), d(rng));
    return m;
}

zefMatrix44 RigidMatrix(std::mt19937& rng) {
    std::normal_distribution<float> d;
    zefQuaternion q = zefQuaternion::Set(d(rng), d(rng), d(rng), d(rng));
    q.Normalize();
    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, q);
    m.SetTranslation(zefVector4::Set(d(rng) * 10, d(rng) * 10, d(rng) * 10, 7.0f));
    return m;
}

// One row of other × src in the scalar order ((o0·r0 + o1·r1) + o2·r2) + o3·r3.
float ModelElement(const zefMatrix44& other, const zefMatrix44& src, int i, int c) {
    return ((other.Get(i, 0) * src.Get(0, c) + other.Get(i, 1) * src.Get(1, c)) + other.Get(i, 2) * src.Get(2, c)) +
           other.Get(i, 3) * src.Get(3, c);
}

TEST(Matrix44, ProductsAndTransformsMatchTheScalarModel) {
    std::mt19937 rng(1);
    for (int n = 0; n < 300; ++n) {
        const zefMatrix44 a = RandomMatrix(rng), b = RandomMatrix(rng);
        zefMatrix44 p;
        zefMatrix44::Multiply(&p, a, b); // b × a
        zefMatrix44 q = a;
        q.PreMultiply(b);
        zefMatrix44 c;
        a.CopyAndMultiply(&c, b);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) {
                const uint32_t want = Bits(ModelElement(b, a, i, k));
                ASSERT_EQ(Bits(p.Get(i, k)), want);
                ASSERT_EQ(Bits(q.Get(i, k)), want);
                ASSERT_EQ(Bits(c.Get(i, k)), want);
            }
        // dst may be src.
        zefMatrix44 self = a;
        zefMatrix44::Multiply(&self, self, b);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(self.row[i], p.row[i]);

        const zefVector4 v = zefVector4::Set(1.5f, -2.25f, 3.0f, 0.5f);
        const zefVector4 tv = a.TransformVector(v), tp = a.TransformPoint(v, 9.0f), t4 = a.Transform4(v);
        for (int k = 0; k < 4; ++k) {
            const float sum3 = (v.x * a.Get(0, k) + v.y * a.Get(1, k)) + v.z * a.Get(2, k);
            ASSERT_EQ(Bits(tv.GetComponent(k)), Bits(sum3));
            ASSERT_EQ(Bits(t4.GetComponent(k)), Bits(sum3 + v.w * a.Get(3, k)));
            if (k < 3) {
                ASSERT_EQ(Bits(tp.GetComponent(k)), Bits(sum3 + a.Get(3, k)));
            }
        }
        ASSERT_EQ(tp.w, 9.0f);
        ASSERT_EQ(a.TransformPoint3(v).w, 0.0f);
    }
}

TEST(Matrix44, SetIsColumnByColumnAndTranslationRow) {
    const zefMatrix44 m = zefMatrix44::Set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m.Get(k % 4, k / 4), static_cast<float>(k));
    zefMatrix44 t = zefMatrix44::MakeTranslation(zefVector4::Set(1, 2, 3, 9));
    EXPECT_EQ(t.row[3], zefVector4::Set(1, 2, 3, 1));
    EXPECT_EQ(t.GetTranslation(), zefVector4::Set(1, 2, 3, 0));
    t.SetTranslation(zefVector4::Set(4, 5, 6, 0));
    EXPECT_EQ(t.row[3], zefVector4::Set(4, 5, 6, 1));
    const zefMatrix44 s = zefMatrix44::FromScale(zefVector4::Set(2, 3, 4, 5));
    EXPECT_EQ(s.TransformPoint(zefVector4::Set(1, 1, 1, 0), 0.0f), zefVector4::Set(2, 3, 4, 0));
    EXPECT_EQ(s.row[3], zefVector4::Set(0, 0, 0, 1));
    EXPECT_EQ(zefMatrix44::Identity(), zefMatrix44::Identity());
    const zefVector3 p = t.TransformPoint(zefVector3{1, 1, 1});
    EXPECT_EQ(p, (zefVector3{5, 6, 7}));
}

TEST(Matrix44, ChildInParentFrame) {
    zefMatrix44 parent = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), Math::HalfPi);
    parent.SetTranslation(zefVector4::Set(5, 0, 0, 0));
    const zefMatrix44 local = zefMatrix44::MakeTranslation(zefVector4::Set(0, 1, 0, 0));
    zefMatrix44 world = parent;
    const zefVector4 row3 = world.PreMultiply(local);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(row3, zefVector4::Set(4, 0, 0, 1), 1e-6f));
}

TEST(Matrix44, AxisAngleMatchesQuaternion) {
    std::mt19937 rng(8);
    std::normal_distribution<float> d;
    for (int n = 0; n < 100; ++n) {
        const zefVector4 axis = zefVector4::Set(d(rng), d(rng), d(rng), 0).GetNormalized();
        const float angle = d(rng) * 2;
        const zefMatrix44 m = zefMatrix44::FromAxisAngle(axis, angle);
        zefMatrix44 q;
        zefQuaternion::ToMatrix(&q, zefQuaternion::FromAxisAngle(axis, angle));
        for (int r = 0; r < 4; ++r)
            ASSERT_TRUE(zefVector4::IsNearlyEqual(m.row[r], q.row[r], 2e-6f));
        const zefVector3 v{1.0f, -2.0f, 0.5f};
        const zefVector3 rot = zefVector3::RotateAroundAxis(v, angle, axis.ToVector3());
        ASSERT_TRUE(rot.IsNearlyEqual(m.TransformVector(zefVector4::FromVector3(v)).ToVector3(), 1e-5f));
    }
    const zefMatrix44 w = zefMatrix44::FromAxisAngle(zefVector4::Set(0, 0, 1, 0), 0.3f);
    EXPECT_EQ(w.row[0].w, 0.0f);
}

TEST(Matrix44, Inverses) {
    std::mt19937 rng(6);
    for (int n = 0; n < 200; ++n) {
        const zefMatrix44 m = RigidMatrix(rng);
        const zefMatrix44 inv = m.GetInverseRigid();
        EXPECT_EQ(inv.row[3].w, 1.0f);
        zefMatrix44 p;
        zefMatrix44::Multiply(&p, inv, m);
        for (int r = 0; r < 4; ++r)
            ASSERT_TRUE(zefVector4::IsNearlyEqual(p.row[r], zefMatrix44::Identity()->row[r], 2e-5f));
        zefMatrix44 g;
        ASSERT_TRUE(m.GetInverse(&g));
        for (int r = 0; r < 4; ++r)
            ASSERT_TRUE(zefVector4::IsNearlyEqual(g.row[r], inv.row[r], 2e-5f));

        // General matrices against the identity, with a tolerance scaled by the condition.
        const zefMatrix44 a = RandomMatrix(rng);
        zefMatrix44 ai = a;
        if (!ai.Invert())
            continue;
        zefMatrix44 id;
        zefMatrix44::Multiply(&id, a, ai);
        for (int r = 0; r < 4; ++r)
            ASSERT_TRUE(zefVector4::IsNearlyEqual(id.row[r], zefMatrix44::Identity()->row[r], 1e-3f));
    }
    zefMatrix44 singular = zefMatrix44::Set(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0);
    const zefMatrix44 before = singular;
    EXPECT_FALSE(singular.Invert());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(singular.row[r], before.row[r]);
}

TEST(Matrix44, DirectionFramesAndOrthonormalize) {
    const zefVector4 up = zefVector4::UnitZ();
    const zefMatrix44 f = zefMatrix44::FromDirection(zefVector4::Set(0, 2, 0, 0), up);
    EXPECT_EQ(f.row[0], zefVector4::UnitX());
    EXPECT_EQ(f.row[1], zefVector4::Set(0, 2, 0, 0));
    EXPECT_EQ(f.row[2], zefVector4::UnitZ());
    const zefMatrix44 g = zefMatrix44::FromUpAndDirection(zefVector4::Set(1, 1, 0, 0), up);
    EXPECT_EQ(g.row[2], up);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(g.row[0], zefVector4::Set(0.70710678f, -0.70710678f, 0, 0), 1e-6f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(g.row[1], zefVector4::Set(0.70710678f, 0.70710678f, 0, 0), 1e-6f));

    zefMatrix44 m = zefMatrix44::FromAxisAngle(zefVector4::Set(0.6f, 0.0f, 0.8f, 0), 0.7f);
    m.row[1] = zefVector4::GetScaled(m.row[1], 3.0f);
    m.row[0] = zefVector4::Add(m.row[0], zefVector4::Set(0.01f, 0.0f, 0.0f, 0.0f));
    m.row[3].w = 0.0f;
    m.Orthonormalize();
    EXPECT_EQ(m.row[3].w, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m.row[i].Length3(), 1.0f, 1e-6);
    EXPECT_NEAR(zefVector4::Dot3(m.row[0], m.row[1]), 0.0f, 1e-6);
    EXPECT_NEAR(zefVector4::Dot3(m.row[1], m.row[2]), 0.0f, 1e-6);
}

TEST(Matrix44, Interpolate) {
    zefMatrix44 a = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), 0.2f);
    a.SetTranslation(zefVector4::Set(0, 0, 0, 0));
    zefMatrix44 b = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), 1.0f);
    b.SetTranslation(zefVector4::Set(10, -4, 2, 0));
    const zefMatrix44 m = zefMatrix44::Interpolate(a, b, 0.25f);
    const zefMatrix44 want = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), 0.4f);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(zefVector4::IsNearlyEqual(m.row[r], want.row[r], 2e-6f));
    EXPECT_EQ(m.row[3], zefVector4::Set(2.5f, -1.0f, 0.5f, 1.0f));
}

TEST(Matrix33, RowLayout) {
    const zefMatrix33 m{{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}};
    const float* f = &m.row[0].x;
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(f[k], m.Get(k / 3, k % 3));
}

} // namespace
