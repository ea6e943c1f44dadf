#include "system/math/blendcurve.h"
#include "system/math/functions.h"
#include "system/math/geometry.h"

#include "kestle/thread/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Math::Pi;

TEST(Geometry, WrapAngleTable) {
    const double pi = static_cast<double>(Pi);
    const struct { float in; float out; } cases[] = {
        {static_cast<float>(1.5 * pi), static_cast<float>(-0.5 * pi)},
        {static_cast<float>(-1.5 * pi), static_cast<float>(0.5 * pi)},
        {7.0f, static_cast<float>(7.0 - 2.0 * pi)},
        {Pi, Pi},
        {-Pi, -Pi},
        {3.0f * Pi, Pi},
        {-3.0f * Pi, -Pi},
        {0.25f, 0.25f},
        {static_cast<float>(2.5 * pi), static_cast<float>(0.5 * pi)},
        {static_cast<float>(-2.5 * pi), static_cast<float>(-0.5 * pi)},
        {100.0f, static_cast<float>(100.0 - 32.0 * pi)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(Math::WrapAngle(c.in), c.out, 2e-6f * std::fmax(1.0f, std::fabs(c.in)));
        const float w = Math::WrapAngle(c.in);
        EXPECT_TRUE(w >= -Pi && w <= Pi);
    }
    // Odd multiples keep their sign: +pi for positive input, -pi for negative.
    const float odd = static_cast<float>(3.0 * pi);
    ASSERT_EQ(static_cast<float>(static_cast<double>(odd) / pi), 3.0f);
    EXPECT_NEAR(Math::WrapAngle(odd), Pi, 1e-6);
    EXPECT_NEAR(Math::WrapAngle(-odd), -Pi, 1e-6);
    EXPECT_EQ(Math::WrapAngle(4.0f), Math::WrapAngle(4.0f - 2.0f * Pi));
    float a = static_cast<float>(1.5 * pi);
    Math::WrapAngleInPlace(&a);
    EXPECT_NEAR(a, -0.5 * pi, 1e-6);
}

TEST(Geometry, ScalarRoutines) {
    EXPECT_EQ(Math::ClampAwayFromZero(0.0f), 0.0001f);
    EXPECT_EQ(Math::ClampAwayFromZero(-0.00005f), -0.0001f);
    EXPECT_EQ(Math::ClampAwayFromZero(0.5f), 0.5f);
    EXPECT_EQ(Math::ClampAwayFromZero(-0.5f), -0.5f);

    // Kept as the digests need it: negatives round half towards zero.
    const struct { float x; int n; float out; } rounding[] = {
        {2.345f, 2, 2.35f}, {-2.345f, 2, -2.34f}, {-1.0f, 2, -0.99f}, {-1.26f, 1, -1.2f}, {1.26f, 1, 1.3f},
    };
    for (const auto& c : rounding) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(Math::RoundToDecimals(c.x, c.n), c.out);
    }
    EXPECT_FLOAT_EQ(Math::EaseInOut(0.25f, 2.0f), 0.125f);
    EXPECT_FLOAT_EQ(Math::EaseInOut(0.75f, 2.0f), 0.875f);
    EXPECT_FLOAT_EQ(Math::Root(27.0f, 3.0f), 3.0f);
    const struct { float t, b, out; } scale[] = {
        {0.0f, 4.0f, 0.25f}, {0.5f, 4.0f, 1.0f}, {1.0f, 4.0f, 4.0f}, {0.0f, 0.25f, 4.0f}, {1.0f, 0.25f, 0.25f},
    };
    for (const auto& c : scale) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.b);
        EXPECT_FLOAT_EQ(Math::ScaleFactorCurve(c.t, c.b), c.out);
    }
    EXPECT_EQ(Math::ScaleFactorCurve(0.3f, -2.0f), 1.0f);
    EXPECT_EQ(Math::ScaleFactorCurve(0.3f, 0.0f), 1.0f);
    EXPECT_EQ(Math::Select(0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(Math::Select(-0.5, 1.0, 2.0), 2.0);
    EXPECT_EQ(Math::ToInt(-2.9), -2);
    EXPECT_EQ(Math::ToInt(2147483647.9), 2147483647);
    EXPECT_EQ(Math::ToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(Math::ToInt(3e9), INT32_MIN);
    EXPECT_EQ(Math::ToInt(NAN), INT32_MIN);
    EXPECT_EQ(Math::Acos(0.5f), static_cast<float>(std::acos(0.5)));
}

TEST(Geometry, BlendCurves) {
    const Math::LinearBlendCurve linear;
    const Math::SineBlendCurve sine;
    const Math::CosineBlendCurve cosine;
    const Math::AccelDecelBlendCurve accel(0.3f, 0.3f);
    const Math::AccelDecelBlendCurve standard;
    const Math::BlendCurve* curves[] = {&linear, &sine, &cosine, &accel, &standard};
    for (const Math::BlendCurve* c : curves) {
        EXPECT_NEAR(c->Evaluate(0.0f), 0.0f, 1e-7);
        EXPECT_NEAR(c->Evaluate(1.0f), 1.0f, 1e-6);
    }
    EXPECT_EQ(cosine.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(sine.Evaluate(0.5f), 0.70710677f);
    EXPECT_FLOAT_EQ(accel.Evaluate(0.15f), 0.075f);
    EXPECT_FLOAT_EQ(accel.Evaluate(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(accel.Evaluate(1.0f), 1.0f);
    for (float t = 0.0f; t <= 1.0f; t += 0.0625f)
        EXPECT_NEAR(standard.Evaluate(t), Math::EaseInOut(t, 2.0f), 1e-6) << t;
}

TEST(Geometry, AnglesAroundAxes) {
    const zefVector4 z = zefVector4::UnitZ(), x = zefVector4::UnitX(), y = zefVector4::UnitY();
    EXPECT_FLOAT_EQ(Math::SignedAngleAroundAxis(z, x, zefVector4::Set(0, 3, 7, 0)), Math::HalfPi);
    EXPECT_FLOAT_EQ(Math::SignedAngleAroundAxis(z, x, zefVector4::Set(0, -3, 7, 0)), -Math::HalfPi);

    zefVector4 v = zefVector4::Set(0, 1, 0, 0); // +pi/2 from x about z
    Math::ClampAngleAroundAxis(z, x, -0.5f, 0.5f, &v);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(v, zefVector4::Set(std::cos(0.5f), std::sin(0.5f), 0, 0), 1e-6f));
    zefVector4 parallel = zefVector4::Set(0, 0, 2, 0);
    Math::ClampAngleAroundAxis(z, x, -0.5f, 0.5f, &parallel);
    EXPECT_EQ(parallel, zefVector4::Set(0, 0, 2, 0));

    // lo = 0, hi = pi leaves every direction unchanged.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int n = 0; n < 100; ++n) {
        zefVector4 w = zefVector4::Set(d(rng), d(rng), 0, 0);
        const zefVector4 before = w;
        Math::ClampHeadingDifference(&w, y, 0.0f, Pi);
        ASSERT_EQ(w, before);
    }
    // A direction 0.1 right of the reference is pushed out to 0.3, staying on its side.
    zefVector4 h = zefVector4::RotateAroundAxis(y, z, -0.1f);
    Math::ClampHeadingDifference(&h, y, 0.3f, 1.0f);
    EXPECT_NEAR(zefVector4::SignedAngle(y, h, z), -0.3f, 1e-6);
    h = zefVector4::RotateAroundAxis(y, z, 2.0f);
    Math::ClampHeadingDifference(&h, y, 0.3f, 1.0f);
    EXPECT_NEAR(zefVector4::SignedAngle(y, h, z), 1.0f, 1e-6);

    zefVector4 c = zefVector4::Set(1, 0, 1, 0); // 45 degrees from z, length sqrt 2
    Math::ClampToCone(&c, zefVector4::Set(0, 0, 2, 0), 0.5f);
    EXPECT_NEAR(c.Length(), std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(zefVector4::Angle(c, z), 0.5f, 1e-6);
    zefVector4 inside = zefVector4::Set(0.1f, 0, 1, 0);
    Math::ClampToCone(&inside, z, 0.5f);
    EXPECT_EQ(inside, zefVector4::Set(0.1f, 0, 1, 0));

    const struct { zefVector4 v; float angle; } fromX[] = {
        {zefVector4::Set(0, 1, 5, 0), Math::HalfPi},
        {zefVector4::Set(-1, 0, 0, 0), Pi},
        {zefVector4::Set(1, -1, 0, 0), -Pi / 4},
        {zefVector4::Set(3, 0, 0, 0), 0.0f},
    };
    for (const auto& f : fromX) {
        SCOPED_TRACE(f.angle);
        EXPECT_FLOAT_EQ(Math::AngleFromXAxis(f.v), f.angle);
    }
}

TEST(Geometry, AimRoutines) {
    const zefVector4 from = zefVector4::Set(1, 1, 0, 0), to = zefVector4::Set(1, 11, 0, 0);
    EXPECT_FLOAT_EQ(Math::AimAngle(from, to, 0.0f, 0.0f, 0.0f), Math::HalfPi);
    EXPECT_NEAR(Math::AimAngle(from, to, 10.0f, 0.0f, 0.0f), 0.0f, 1e-6);
    EXPECT_NEAR(Math::AimAngle(from, to, 20.0f, 0.0f, 0.0f), 0.0f, 1e-6);

    System::Clock clock;
    clock.Advance(500.0f);
    ASSERT_EQ(clock.GetStepSeconds(), 0.5f);
    Math::SetAimClock(&clock);
    EXPECT_FLOAT_EQ(Math::AimAngle(from, from, 0.0f, 3.0f, 1.0f), Math::WrapAngle(3.5f));
    zefVector4 out = zefVector4::Set(7, 8, 0, 0);
    Math::AimDirectionAndAngles(&out, from, zefVector4::Set(1, 1, 9, 0), 1.0f, 2.0f, 0.1f, -0.2f);
    EXPECT_EQ(out, zefVector4::Set(7, 8, 2.0f, 0.0f));
    Math::SetAimClock(nullptr);
    EXPECT_EQ(Math::GetAimStepSeconds(), 0.0f);
    EXPECT_FLOAT_EQ(Math::AimAngle(from, from, 0.0f, 3.0f, 1.0f), 3.0f);

    Math::AimDirectionAndAngles(&out, from, zefVector4::Set(4, 5, 5, 0), 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.8f);
    EXPECT_FLOAT_EQ(out.z, std::atan2(0.8f, 0.6f));
    EXPECT_FLOAT_EQ(out.w, std::asin(1.0f));
}

TEST(Geometry, ClosestPointsAndProjections) {
    const zefVector4 a = zefVector4::Set(0, 0, 0, 3), b = zefVector4::Set(10, 0, 0, 7);
    zefVector4 out;
    Math::ClosestPointOnSegment(&out, zefVector4::Set(12, 5, 0, 0), a, b);
    EXPECT_EQ(out, b);
    EXPECT_EQ(out.w, 7.0f);
    Math::ClosestPointOnSegment(&out, zefVector4::Set(-1, 5, 0, 0), a, b);
    EXPECT_EQ(out, a);
    Math::ClosestPointOnSegment(&out, zefVector4::Set(4, 5, 0, 0), a, b);
    EXPECT_EQ(out, zefVector4::Set(4, 0, 0, 3 + 0.4f * 4));
    Math::ClosestPointOnSegment(&out, zefVector4::Set(4, 5, 0, 0), a, a);
    EXPECT_EQ(out, a);

    const zefVector4 n = zefVector4::UnitZ();
    Math::ProjectAlongDirectionOntoPlane(&out, zefVector4::Set(1, 2, 5, 0), zefVector4::Set(0, 0, 1, 0), n,
                                         zefVector4::Set(0, 0, -1, 0));
    EXPECT_EQ(out, zefVector4::Set(1, 2, 1, 0));
    Math::ProjectAlongDirectionOntoPlane(&out, zefVector4::Set(1, 2, 5, 0), zefVector4::Zero(), n,
                                         zefVector4::UnitX());
    EXPECT_EQ(out, zefVector4::Zero());

    // Rectangle 4 x 2 on the ground; a point beyond u drops onto the v line.
    Math::ProjectOntoRectangle(&out, zefVector4::Set(6, 1, 3, 0), zefVector4::Zero(), n, zefVector4::UnitX(),
                               zefVector4::UnitY(), 4.0f, 2.0f, zefVector4::Set(0, 0, -1, 0));
    EXPECT_EQ(out, zefVector4::Set(0, 1, 0, 0));
    Math::ProjectOntoRectangle(&out, zefVector4::Set(3, 1, 3, 0), zefVector4::Zero(), n, zefVector4::UnitX(),
                               zefVector4::UnitY(), 4.0f, 2.0f, zefVector4::Set(0, 0, -1, 0));
    EXPECT_EQ(out, zefVector4::Set(3, 1, 0, 0));
}

TEST(Geometry, TrianglesAndPlanes) {
    const zefVector3 tri[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    zefVector3 w;
    ASSERT_TRUE(Math::Barycentric(tri, zefVector3{1, 1, 0}, &w));
    EXPECT_FLOAT_EQ(w.x, 0.5f);
    EXPECT_FLOAT_EQ(w.y, 0.25f);
    EXPECT_FLOAT_EQ(w.z, 0.25f);
    // A vertical triangle projects onto another plane and gives the same weights.
    const zefVector3 wall[3] = {{0, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    ASSERT_TRUE(Math::Barycentric(wall, zefVector3{0, 1, 1}, &w));
    EXPECT_FLOAT_EQ(w.x, 0.5f);
    const zefVector3 line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    w = zefVector3{9, 9, 9};
    EXPECT_FALSE(Math::Barycentric(line, zefVector3{1, 1, 1}, &w));
    EXPECT_EQ(w, (zefVector3{9, 9, 9}));

    const zefVector4 a = zefVector4::Set(0, 0, 0, 0), b = zefVector4::Set(4, 0, 0, 0), c = zefVector4::Set(0, 4, 0, 0);
    EXPECT_TRUE(Math::AreCoplanar(a, b, c, zefVector4::Set(7, 7, 0, 0)));
    EXPECT_FALSE(Math::AreCoplanar(a, b, c, zefVector4::Set(7, 7, 0.01f, 0)));
    for (const zefVector4& p : {a, b, c})
        EXPECT_TRUE(Math::IsPointInTriangle(a, b, c, p, 0));
    EXPECT_TRUE(Math::IsPointInTriangle(a, b, c, zefVector4::Set(1, 1, 0, 0), 0));
    EXPECT_FALSE(Math::IsPointInTriangle(a, b, c, zefVector4::Set(3, 3, 0, 0), 0));
    // Just outside edge a-b: only the lenient flag 1 admits points on the ray beyond a corner.
    const zefVector4 onRay = zefVector4::Set(5, -0.000001f, 0, 0);
    EXPECT_FALSE(Math::IsPointOnInnerSideOfEdge(a, b, c, zefVector4::Set(2, -0.001f, 0, 0), 0));
    EXPECT_TRUE(Math::IsPointOnInnerSideOfEdge(a, b, c, zefVector4::Set(0.001f, -0.0001f, 0, 0), 1));
    EXPECT_TRUE(Math::IsPointOnInnerSideOfEdge(a, b, c, onRay, 1));
    EXPECT_FALSE(Math::IsPointOnInnerSideOfEdge(a, b, c, onRay, 2));
    EXPECT_FALSE(Math::IsPointOnInnerSideOfEdge(a, b, c, zefVector4::Set(2, -0.1f, 0, 0), 1));
}

TEST(Geometry, BoxesAndBounds) {
    const zefVector4 mn = zefVector4::Set(-1, -2, -3, 5), mx = zefVector4::Set(1, 2, 3, 6);
    zefVector4 corners[8];
    Math::GetBoxCorners(mn, mx, corners);
    const zefVector4 want[8] = {
        zefVector4::Set(-1, -2, -3, 5), zefVector4::Set(-1, -2, 3, 0), zefVector4::Set(-1, 2, -3, 0),
        zefVector4::Set(-1, 2, 3, 0),   zefVector4::Set(1, 2, 3, 6),   zefVector4::Set(1, 2, -3, 0),
        zefVector4::Set(1, -2, 3, 0),   zefVector4::Set(1, -2, -3, 0),
    };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(corners[k], want[k]) << k;

    zefMatrix44 m = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), Math::HalfPi);
    m.SetTranslation(zefVector4::Set(10, 0, 0, 0));
    const zefVector4 bmin = zefVector4::Set(0, 0, 0, 0), bmax = zefVector4::Set(2, 4, 6, 0);
    zefVector4 center, half, axes[3];
    Math::GetBoxFrame(m, bmin, bmax, &center, &half, axes);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(center, zefVector4::Set(8, 1, 3, 0), 1e-5f));
    EXPECT_EQ(half, zefVector4::Set(1, 2, 3, 0));
    EXPECT_EQ(axes[1], m.row[1]);
    Math::GetOrientedBoxCorners(m, bmin, bmax, corners);
    // (+,+,+) first and (-,-,-) last.
    EXPECT_TRUE(zefVector4::IsNearlyEqual(corners[0], m.TransformPoint(bmax, 0.0f), 1e-5f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(corners[7], m.TransformPoint(bmin, 0.0f), 1e-5f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(corners[1], m.TransformPoint(zefVector4::Set(2, 4, 0, 0), 0.0f), 1e-5f));
    zefVector4 lo, hi;
    Math::TransformedBoxMinMax(m, bmin, bmax, &lo, &hi);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(lo, zefVector4::Set(6, 0, 0, 0), 1e-5f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(hi, zefVector4::Set(10, 2, 6, 0), 1e-5f));
    // Moved to m's translation and seen from m's frame: the box itself, turned back.
    ASSERT_TRUE(Math::BoxBoundsInFrame(m, bmin, bmax, &lo, &hi));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(lo, zefVector4::Set(0, -2, 0, 0), 1e-5f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(hi, zefVector4::Set(4, 0, 6, 0), 1e-5f));
    zefMatrix44 flat = *zefMatrix44::Identity();
    flat.row[2] = zefVector4::Zero();
    EXPECT_FALSE(Math::BoxBoundsInFrame(flat, bmin, bmax, &lo, &hi));

    const zefVector3 l0[] = {{1, 2, 3}, {-1, 0, 5}};
    const zefVector3 l1[] = {{0, -4, 1}};
    const zefVector3* lists[] = {l0, l1};
    const uint32_t counts[] = {2, 1};
    Math::PointListBounds(lists, counts, 2, &lo, &hi, *zefMatrix44::Identity());
    EXPECT_EQ(lo, zefVector4::Set(-1, -4, 1, 0));
    EXPECT_EQ(hi, zefVector4::Set(1, 2, 5, 0));
    Math::PointListBounds(lists, counts, 0, &lo, &hi, *zefMatrix44::Identity());
    EXPECT_EQ(lo, zefVector4::Set(FLT_MAX, FLT_MAX, FLT_MAX, 0));
    float radius;
    Math::PointListSphere(lists, counts, 2, &center, &radius);
    EXPECT_EQ(center, zefVector4::Set(0, -1, 3, 0));
    EXPECT_FLOAT_EQ(radius, std::sqrt(13.0f)); // (0, -4, 1) is farthest
    const uint32_t one[] = {1};
    Math::PointListSphere(lists, one, 1, &center, &radius);
    EXPECT_EQ(center, zefVector4::Set(1, 2, 3, 0));
    EXPECT_EQ(radius, 0.0f);
    const uint32_t none[] = {0, 0};
    Math::PointListSphere(lists, none, 2, &center, &radius);
    EXPECT_EQ(center, zefVector4::Zero());
    EXPECT_EQ(radius, 0.0f);

    const zefVector4 p4[] = {zefVector4::Set(1, 0, 0, 9), zefVector4::Set(3, 0, 0, 9)};
    const zefVector4* lists4[] = {p4};
    const uint32_t counts4[] = {2};
    Math::PointListSphere4(lists4, counts4, 1, &center, &radius);
    EXPECT_EQ(center, zefVector4::Set(2, 0, 0, 0));
    EXPECT_EQ(radius, 1.0f);
    Math::PointListBounds4(lists4, counts4, 1, &lo, &hi, zefMatrix44::MakeTranslation(zefVector4::Set(0, 1, 0, 0)));
    EXPECT_EQ(hi, zefVector4::Set(3, 9, 0, 9));
}

TEST(Geometry, RigidTransforms) {
    const Transform parent{zefVector4::Set(5, 0, 0, 0), zefQuaternion::FromAxisAngle(zefVector4::UnitZ(), Math::HalfPi)};
    const Transform child{zefVector4::Set(0, 1, 0, 0), zefQuaternion::FromAxisAngle(zefVector4::UnitX(), 0.3f)};
    Transform world, back;
    Math::ComposeTransforms(&world, child, parent);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(world.position, zefVector4::Set(4, 0, 0, 0), 1e-6f));
    Math::RelativeTransform(&back, world, parent);
    EXPECT_TRUE(zefVector4::IsNearlyEqual(back.position, child.position, 1e-6f));
    EXPECT_TRUE(zefVector4::IsNearlyEqual(back.rotation.AsVector(), child.rotation.AsVector(), 1e-6f));
    // Matches the matrix chain: local × parent world.
    zefMatrix44 mc, mp, mw;
    zefQuaternion::ToMatrix(&mc, child.rotation);
    mc.SetTranslation(child.position);
    zefQuaternion::ToMatrix(&mp, parent.rotation);
    mp.SetTranslation(parent.position);
    zefMatrix44::Multiply(&mw, mp, mc); // child × parent
    zefMatrix44 fromPair;
    zefQuaternion::ToMatrix(&fromPair, world.rotation);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(zefVector4::IsNearlyEqual(mw.row[r], fromPair.row[r], 1e-6f));
}

TEST(Geometry, TwoJointReach) {
    const Transform root{zefVector4::Set(0, 0, 0, 0), zefQuaternion::Identity()};
    const Transform middle{zefVector4::Set(0, 1, 0.2f, 0), zefQuaternion::Identity()};
    const Transform end{zefVector4::Set(0, 2, 0, 0), zefQuaternion::Identity()};
    Transform o[3];
    const float l1 = middle.position.Length3();
    const float l2 = zefVector4::Sub(end.position, middle.position).Length3();

    struct Case { zefVector3 target; float weight; };
    const Case cases[] = {
        {{1.0f, 1.0f, 0.5f}, 1.0f}, {{0.5f, 1.5f, -0.3f}, 0.5f}, {{0.0f, 10.0f, 0.0f}, 1.0f}, {{0.0f, 0.05f, 0.0f}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        Math::TwoJointChain chain{&root, &middle, &end, c.target, &o[0], &o[1], &o[2], c.weight};
        Math::SolveTwoJointReach(&chain);
        EXPECT_EQ(o[0].position, root.position);
        EXPECT_TRUE(zefVector4::IsNearlyEqual(o[2].position, zefVector4::FromVector3(chain.target), 1e-6f));
        EXPECT_NEAR(o[1].position.Length3(), l1, 1e-4);
        EXPECT_NEAR(zefVector4::Sub(o[2].position, o[1].position).Length3(), l2, 1e-4);
        EXPECT_NEAR(zefVector4::Dot(o[1].rotation.AsVector(), o[1].rotation.AsVector()), 1.0f, 1e-6);
        // The root's turn carries the old upper segment onto the new one.
        const zefVector4 turned = zefQuaternion::RotateVector(o[0].rotation, middle.position.GetNormalized());
        EXPECT_TRUE(zefVector4::IsNearlyEqual(turned, o[1].position.GetNormalized(), 1e-4f));
    }
    // The blended target is written back; an out-of-reach target is pulled in.
    Math::TwoJointChain far{&root, &middle, &end, {0.0f, 10.0f, 0.0f}, &o[0], &o[1], &o[2], 1.0f};
    Math::SolveTwoJointReach(&far);
    EXPECT_NEAR(far.target.Length(), l1 + l2 - 0.005f, 1e-5);

    Math::TwoJointChain still{&root, &middle, &end, {0.0f, 2.0005f, 0.0f}, &o[0], &o[1], &o[2], 1.0f};
    Math::SolveTwoJointReach(&still);
    EXPECT_EQ(o[1].position, middle.position);
    Math::TwoJointChain off{&root, &middle, &end, {3.0f, 0.0f, 0.0f}, &o[0], &o[1], &o[2], 0.0f};
    Math::SolveTwoJointReach(&off);
    EXPECT_EQ(o[2].position, end.position);
    EXPECT_EQ(off.target, (zefVector3{3.0f, 0.0f, 0.0f}));
}

} // namespace
