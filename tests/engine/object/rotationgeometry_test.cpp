#include "engine/object/halffloat.h"
#include "engine/object/planarpolygon.h"
#include "engine/object/rotationinterpolator.h"
#include "engine/object/rotationintervaltree.h"
#include "engine/object/squadsegment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

TEST(HalfFloat, TableOfConversions) {
    struct Case {
        float value;
        uint16_t half;
        bool roundTrip; // ToFloat(half) gives value back exactly
    };
    const float inf = std::bit_cast<float>(0x7f800000u);
    const Case cases[] = {
        {1.0f, 0x3c00, true},
        {-2.0f, 0xc000, true},
        {65504.0f, 0x7bff, true},
        {1.0e6f, 0x7c00, false},        // too large: infinity
        {inf, 0x7c00, true},
        {-inf, 0xfc00, true},
        {std::ldexp(1.0f, -24), 0x0001, true}, // smallest subnormal
        {std::ldexp(1.0f, -14) * (1023.0f / 1024.0f), 0x03ff, true}, // largest subnormal
        {1.0f + 1.0f / 1024.0f + 1.0f / 4096.0f, 0x3c01, false}, // truncated, not rounded up
        {1.0f + 1023.0f / 1024.0f + 3.0f / 4096.0f, 0x3fff, false}, // nearest would give 2.0
        {std::ldexp(1.0f, -30), 0x0000, false},  // below the subnormal range
        {-std::ldexp(1.0f, -30), 0x0000, false}, // the sign is dropped there
        {-0.0f, 0x0000, false},                  // below the subnormal range too: +0
        {0.0f, 0x0000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(HalfFloat::FromFloat(c.value), c.half);
        if (c.roundTrip) {
            EXPECT_EQ(std::bit_cast<uint32_t>(HalfFloat::ToFloat(c.half)), std::bit_cast<uint32_t>(c.value));
        }
    }
    // A NaN stays a NaN even when its payload is below the half's mantissa.
    EXPECT_EQ(HalfFloat::FromFloat(std::bit_cast<float>(0x7f800001u)), 0x7c01);
    EXPECT_EQ(HalfFloat::FromFloat(std::bit_cast<float>(0xffc00000u)), 0xfe00);
    EXPECT_TRUE(std::isnan(HalfFloat::ToFloat(0x7e00)));
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfFloat::ToFloat(0x8000)), 0x80000000u);
}

TEST(HalfFloat, EveryFiniteHalfRoundTripsExceptNegativeZero) {
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7c00) == 0x7c00)
            continue; // infinities and NaNs
        const uint16_t back = HalfFloat::FromFloat(HalfFloat::ToFloat(uint16_t(h)));
        if (h == 0x8000) {
            EXPECT_EQ(back, 0x0000);
        } else {
            ASSERT_EQ(back, h) << std::hex << h;
        }
    }
}

zefQuaternion AxisAngle(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f), n = std::sqrt(x * x + y * y + z * z);
    return zefQuaternion::Set(x / n * s, y / n * s, z / n * s, std::cos(angle * 0.5f));
}

// Equal as rotations (q or -q).
void ExpectSameRotation(const zefQuaternion& a, const zefQuaternion& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(std::fabs(zefQuaternion::Dot(a, b)), 1.0f, tolerance)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

void ExpectEqual(const zefQuaternion& a, const zefQuaternion& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(QuaternionSquad, ExpLogSlerpLongAndSegmentEndpoints) {
    const zefQuaternion keys[] = {AxisAngle(1, 2, 3, 0.7f), AxisAngle(0, 0, 1, 2.5f), AxisAngle(-1, 0.5f, 0, 1.2f)};
    for (const zefQuaternion& q : keys)
        ExpectEqual(zefQuaternion::Exp(zefQuaternion::Log(q)), q);

    const zefQuaternion a = keys[0];
    for (float t : {0.0f, 0.3f, 1.0f})
        ExpectEqual(zefQuaternion::SlerpLong(a, a, t), a);
    const zefQuaternion opposite = zefQuaternion::Set(-a.x, -a.y, -a.z, -a.w);
    ExpectEqual(zefQuaternion::SlerpLong(a, opposite, 0.0f), a);
    ExpectEqual(zefQuaternion::SlerpLong(a, opposite, 1.0f), zefQuaternion::Set(-a.y, a.x, -a.w, a.z));

    SquadSegment segment;
    segment.Build(keys[0], keys[1], keys[2], keys[2]);
    ExpectEqual(segment.Evaluate(0.0f), keys[1]);
    ExpectSameRotation(segment.Evaluate(1.0f), keys[2]);

    SquadRotationInterpolator squad(keys[2]);
    squad.SetKeys(keys[1], nullptr, nullptr);
    zefQuaternion out;
    EXPECT_EQ(squad.Evaluate(0.0f, &out), nullptr);
    ExpectEqual(out, keys[1]);
    squad.Evaluate(1.0f, &out);
    ExpectSameRotation(out, keys[2]);
    EXPECT_EQ(squad.GetParameterMap()->Span(2.0f, 5.0f), 3.0f);

    SlerpRotationInterpolator slerp(keys[2]);
    slerp.SetKeys(keys[0], nullptr, nullptr);
    const zefQuaternion* start = slerp.Evaluate(0.5f, nullptr);
    ASSERT_NE(start, nullptr);
    ExpectEqual(*start, keys[0]);
    slerp.Evaluate(1.0f, &out);
    ExpectSameRotation(out, keys[2]);
}

TEST(RotationIntervalTree, EvaluatesInsideItsRangeAndFlipsLargeMidpointJumps) {
    const zefQuaternion q0 = zefQuaternion::Identity(), q1 = AxisAngle(0, 0, 1, 1.0f);
    RotationIntervalTree tree;
    ASSERT_TRUE(tree.Build(q0, q1, 0.0f, 1.0f, 3));
    zefQuaternion out;
    ASSERT_TRUE(tree.Evaluate(0.0f, &out));
    ExpectEqual(out, q0);
    ASSERT_TRUE(tree.Evaluate(1.0f, &out));
    ExpectSameRotation(out, q1);
    ASSERT_TRUE(tree.Evaluate(0.5f, &out));
    ExpectSameRotation(out, AxisAngle(0, 0, 1, 0.5f));
    EXPECT_FALSE(tree.Evaluate(-0.01f, &out));
    EXPECT_FALSE(tree.Evaluate(1.01f, &out));

    // The midpoint jumps by about 150 degrees: flipped, and it stays flipped after a small change.
    const zefQuaternion far = AxisAngle(1, 0, 0, 2.6f), further = AxisAngle(1, 0, 0, 2.65f);
    tree.Refine(far, far);
    EXPECT_TRUE(tree.IsFlipped());
    tree.Refine(further, further);
    EXPECT_TRUE(tree.IsFlipped());
    // Half a turn about its own z axis: z kept, x reversed.
    const zefVector4 x = zefVector4::Set(1, 0, 0, 0), z = zefVector4::Set(0, 0, 1, 0);
    const zefVector4 mx = zefQuaternion::RotateVector(further, x), mz = zefQuaternion::RotateVector(further, z);
    const zefVector4 fx = zefQuaternion::RotateVector(tree.GetMidpoint(), x);
    const zefVector4 fz = zefQuaternion::RotateVector(tree.GetMidpoint(), z);
    EXPECT_NEAR(fz.x, mz.x, 1e-4f);
    EXPECT_NEAR(fz.y, mz.y, 1e-4f);
    EXPECT_NEAR(fz.z, mz.z, 1e-4f);
    EXPECT_NEAR(fx.x, -mx.x, 1e-4f);
    EXPECT_NEAR(fx.y, -mx.y, 1e-4f);
    EXPECT_NEAR(fx.z, -mx.z, 1e-4f);
    // A small change on a fresh tree does not flip.
    RotationIntervalTree calm;
    ASSERT_TRUE(calm.Build(q0, q1, 0.0f, 1.0f, 2));
    calm.Refine(q0, AxisAngle(0, 0, 1, 1.2f));
    EXPECT_FALSE(calm.IsFlipped());
}

std::vector<zefVector2> Hull(std::vector<zefVector2> input) {
    SmallArray<const zefVector2*> pointers;
    for (const zefVector2& p : input)
        pointers.PushBack(&p);
    PlanarPolygon polygon;
    polygon.BuildHull(pointers);
    std::vector<zefVector2> out;
    for (uint32_t i = 0; i < polygon.GetCount(); ++i)
        out.push_back(polygon[i]);
    return out;
}

TEST(PlanarPolygon, HullTable) {
    struct Case {
        const char* name;
        std::vector<zefVector2> input, hull;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", {{2, 3}}, {{2, 3}}},
        {"square and centre", {{1, 1}, {0.5f, 0.5f}, {0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"collinear", {{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
        {"two close points", {{0, 0}, {0.0005f, 0.0005f}}, {{0, 0}}},
        {"two far points", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
        {"triangle", {{2, 0}, {0, 0}, {1, 2}}, {{0, 0}, {1, 2}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<zefVector2> hull = Hull(c.input);
        ASSERT_EQ(hull.size(), c.hull.size());
        for (size_t i = 0; i < hull.size(); ++i) {
            EXPECT_EQ(hull[i].x, c.hull[i].x);
            EXPECT_EQ(hull[i].y, c.hull[i].y);
        }
    }
}

TEST(PlanarPolygon, NearestFeatureAndTangentTable) {
    std::vector<zefVector2> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SmallArray<const zefVector2*> pointers;
    for (const zefVector2& p : corners)
        pointers.PushBack(&p);
    PlanarPolygon square; // hull order (0,0) (0,1) (1,1) (1,0)
    square.BuildHull(pointers);
    struct Case {
        zefVector2 p;
        bool found;
        uint8_t isVertex;
        zefVector2 first, second;
    };
    // Edge a->b is reported as (b, a) when p lies left of it within its span.
    const Case cases[] = {
        {{-1, 0.5f}, true, 0, {0, 1}, {0, 0}},   // left of (0,0)->(0,1)
        {{0.5f, 2}, true, 0, {1, 1}, {0, 1}},    // above
        {{2, 0.5f}, true, 0, {1, 0}, {1, 1}},    // right
        {{0.5f, -1}, true, 0, {0, 0}, {1, 0}},   // below, closing edge
        {{0.5f, 0.5f}, false, 0, {}, {}},        // inside: no feature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        PlanarPolygon::Feature f;
        ASSERT_EQ(square.FindNearestFeature(c.p, &f), c.found);
        if (!c.found) {
            EXPECT_EQ(f.first, nullptr);
            continue;
        }
        EXPECT_EQ(f.isVertex, c.isVertex);
        EXPECT_EQ(f.first->x, c.first.x);
        EXPECT_EQ(f.first->y, c.first.y);
        if (!c.isVertex) {
            EXPECT_EQ(f.second->x, c.second.x);
            EXPECT_EQ(f.second->y, c.second.y);
        }
    }

    // Two points: the nearer end beyond or before the segment.
    std::vector<zefVector2> pair = {{0, 0}, {1, 0}};
    SmallArray<const zefVector2*> pairPointers;
    for (const zefVector2& p : pair)
        pairPointers.PushBack(&p);
    PlanarPolygon segment;
    segment.BuildHull(pairPointers);
    PlanarPolygon::Feature f;
    ASSERT_TRUE(segment.FindNearestFeature({2, 0.1f}, &f));
    EXPECT_EQ(f.isVertex, 1);
    EXPECT_EQ(f.first->x, 1.0f);
    ASSERT_TRUE(segment.FindNearestFeature({-1, 0.1f}, &f));
    EXPECT_EQ(f.first->x, 0.0f);

    // Tangents from a point outside the square; none from inside.
    const zefVector2 *first, *second;
    ASSERT_TRUE(square.FindTangents({-1, 0.5f}, &first, &second));
    EXPECT_EQ(first->x, 0.0f);
    EXPECT_EQ(second->x, 0.0f);
    EXPECT_NE(first->y, second->y);
    EXPECT_FALSE(square.FindTangents({0.5f, 0.5f}, &first, &second));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

} // namespace
