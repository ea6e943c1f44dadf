// The layouts the reflection relies on, the remaining lane operations against their
// scalar float models, and the routines computed in double or through libm against a
// double reference within a few ulps.
#include "system/math/functions.h"
#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>

namespace {

// Property types 11-16 store their floats in field order with these sizes and alignments.
static_assert(sizeof(zefVector2) == 8 && alignof(zefVector2) == 4);
static_assert(sizeof(zefVector3) == 12 && alignof(zefVector3) == 4);
static_assert(sizeof(zefVector4) == 16 && alignof(zefVector4) == 16);
static_assert(sizeof(zefQuaternion) == 16 && alignof(zefQuaternion) == 16);
static_assert(sizeof(zefMatrix33) == 36 && alignof(zefMatrix33) == 4);
static_assert(sizeof(zefMatrix44) == 64 && alignof(zefMatrix44) == 16);
static_assert(offsetof(zefVector4, w) == 12 && offsetof(zefQuaternion, w) == 12);

using MathTesting::Bits;

// Distance in units in the last place between a float and a double reference.
double Ulps(float got, double want) {
    const float w = static_cast<float>(want);
    const double ulp = std::fabs(std::nextafter(w, INFINITY) - w);
    return std::fabs(static_cast<double>(got) - want) / (ulp > 0 ? ulp : 1e-45);
}

using MathTesting::RandomUnitQuaternion;

TEST(Precision, RotateVectorMatchesItsScalarModel) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> d(-5.0f, 5.0f);
    for (int n = 0; n < 1000; ++n) {
        const zefQuaternion q = RandomUnitQuaternion(rng);
        const zefVector4 v = zefVector4::Set(d(rng), d(rng), d(rng), 0.0f);
        const zefVector4 r = zefQuaternion::RotateVector(q, v);
        // 2·[((u·v)·u + w·(u × v)) + (w² - 0.5)·v], the dot product summed as (x + z) + y.
        const float dot = (q.x * v.x + q.z * v.z) + q.y * v.y;
        const float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
        const float k = q.w * q.w - 0.5f;
        const float want[3] = {((dot * q.x + q.w * cx) + k * v.x) * 2.0f, ((dot * q.y + q.w * cy) + k * v.y) * 2.0f,
                               ((dot * q.z + q.w * cz) + k * v.z) * 2.0f};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Bits(r.GetComponent(i)), Bits(want[i])) << i;
        ASSERT_EQ(r.w, 0.0f);
        // Nlerp and the inverse, lane by lane.
        const zefQuaternion b = RandomUnitQuaternion(rng);
        const zefQuaternion nl = zefQuaternion::Nlerp(q, b, 0.3f);
        const float lx = 0.7f * q.x + 0.3f * b.x, ly = 0.7f * q.y + 0.3f * b.y, lz = 0.7f * q.z + 0.3f * b.z,
                    lw = 0.7f * q.w + 0.3f * b.w;
        const float len = std::sqrt((lx * lx + lz * lz) + (ly * ly + lw * lw));
        ASSERT_EQ(Bits(nl.y), Bits(ly / len));
        ASSERT_EQ(Bits(nl.w), Bits(lw / len));
        const zefQuaternion inv = zefQuaternion::Inverse(q);
        const float norm = (q.x * q.x + q.z * q.z) + (q.y * q.y + q.w * q.w);
        ASSERT_EQ(Bits(inv.x), Bits(-q.x / norm));
        ASSERT_EQ(Bits(inv.w), Bits(q.w / norm));
    }
}

TEST(Precision, DoubleComputedRoutinesAgainstADoubleReference) {
    std::mt19937 rng(33);
    std::uniform_real_distribution<float> d(-10.0f, 10.0f);
    for (int n = 0; n < 1000; ++n) {
        const zefVector3 a{d(rng), d(rng), d(rng)}, b{d(rng), d(rng), d(rng)};
        const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
        ASSERT_LE(Ulps(zefVector3::Dot(a, b), dot), 0.5);
        const double len = std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                                     static_cast<double>(a.z) * a.z);
        ASSERT_LE(Ulps(a.Length(), len), 0.5);
        ASSERT_LE(Ulps(a.GetNormalized().y, a.y / len), 0.5);

        // The rigid inverse's translation is formed in double.
        const zefQuaternion q = RandomUnitQuaternion(rng);
        zefMatrix44 m;
        zefQuaternion::ToMatrix(&m, q);
        m.SetTranslation(zefVector4::Set(a.x, a.y, a.z, 0.0f));
        const zefMatrix44 inv = m.GetInverseRigid();
        for (int i = 0; i < 3; ++i) {
            const double t = -(static_cast<double>(a.x) * m.Get(i, 0) + static_cast<double>(a.y) * m.Get(i, 1) +
                               static_cast<double>(a.z) * m.Get(i, 2));
            ASSERT_LE(Ulps(inv.Get(3, i), t), 0.5);
        }

        // Slerp against the same formula evaluated in double.
        const zefQuaternion p = RandomUnitQuaternion(rng), r = RandomUnitQuaternion(rng);
        const float t = 0.37f;
        const zefQuaternion s = zefQuaternion::Slerp(p, r, t);
        double dd = (static_cast<double>(p.x) * r.x + static_cast<double>(p.z) * r.z) +
                    (static_cast<double>(p.y) * r.y + static_cast<double>(p.w) * r.w);
        const double sign = dd < 0 ? -1.0 : 1.0;
        const double theta = std::acos(std::fabs(dd));
        const double u = std::sin((1.0 - t) * theta) / std::sin(theta), v = sign * std::sin(t * theta) / std::sin(theta);
        double ref[4] = {u * p.x + v * r.x, u * p.y + v * r.y, u * p.z + v * r.z, u * p.w + v * r.w};
        const double rl = std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2] + ref[3] * ref[3]);
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR((&s.x)[i], ref[i] / rl, 4e-6 * (1.0 + std::fabs(ref[i]))) << i;

        // libm forms round the double result once.
        const float x = d(rng) * 0.1f;
        ASSERT_EQ(Math::Sin(x), static_cast<float>(std::sin(static_cast<double>(x))));
        ASSERT_EQ(Math::Exp(x), static_cast<float>(std::exp(static_cast<double>(x))));
        ASSERT_EQ(Math::Pow(std::fabs(x), 1.7f), static_cast<float>(std::pow(std::fabs(static_cast<double>(x)), static_cast<double>(1.7f))));
        // The wrapped angle is within a few ulps of the double reference.
        const float big = d(rng) * 10.0f;
        double want = std::remainder(static_cast<double>(big), 2.0 * static_cast<double>(Math::Pi));
        const float wrapped = Math::WrapAngle(big);
        ASSERT_NEAR(wrapped, want, 8.0 * std::fabs(std::nextafter(big, INFINITY) - big));
    }
}

} // namespace
