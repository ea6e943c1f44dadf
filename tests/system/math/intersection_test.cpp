#include "system/math/intersection.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using V = zefVector4;
using namespace Math;

using MathTesting::P;

using MathTesting::ExpectNear;

zefMatrix44 Frame(const V& r0, const V& r1, const V& r2, const V& t) {
    zefMatrix44 m;
    m.row[0] = r0;
    m.row[1] = r1;
    m.row[2] = r2;
    m.row[3] = V::Set(t.x, t.y, t.z, 1.0f);
    return m;
}

zefMatrix44 RotZ(float angle, const V& t) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Frame(P(c, s, 0), P(-s, c, 0), P(0, 0, 1), t);
}

TEST(Intersection, SegmentAndLinePlane) {
    const V n = P(0, 0, 1), o = P(0, 0, 0);
    const struct { V a, b; bool hit; V out; } cases[] = {
        {P(1, 2, -1), P(1, 2, 3), true, P(1, 2, 0)},
        {P(0, 0, 0), P(1, 0, 0), false, V::Zero()}, // lies in the plane: e = 0
        {P(5, 0, 0), P(5, 0, 2), true, P(5, 0, 0)}, // end point on the plane
        {P(0, 0, 1), P(0, 0, 3), false, V::Zero()}, // wholly in front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.x + c.a.z * 10);
        V out = P(9, 9, 9);
        EXPECT_EQ(IntersectSegmentPlane(&out, c.a, c.b, o, n), c.hit);
        ExpectNear(out, c.hit ? c.out : P(9, 9, 9));
    }
    V out;
    ASSERT_TRUE(IntersectLinePlane(P(0, 0, 2), P(0, 0, 1), o, P(0, 0, 7), &out)); // behind the origin
    ExpectNear(out, P(0, 0, 0));
    EXPECT_FALSE(IntersectLinePlane(P(0, 0, 2), P(1, 0, 0.0004f), o, n, &out));
    EXPECT_TRUE(IntersectLinePlane(P(0, 0, 2), P(1, 0, 0.001f), o, n, &out));
}

TEST(Intersection, ClipSegmentToPlaneKeepsFront) {
    V out, keep;
    ASSERT_TRUE(ClipSegmentToPlane(P(0, 0, 1), P(0, 0, -1), P(0, 0, 0), P(0, 0, 1), &out, &keep));
    ExpectNear(out, P(0, 0, 0));
    ExpectNear(keep, P(0, 0, 1));
    ASSERT_TRUE(ClipSegmentToPlane(P(0, 0, -1), P(0, 0, 1), P(0, 0, 0), P(0, 0, 1), &out, &keep));
    ExpectNear(keep, P(0, 0, 1));
    ASSERT_TRUE(ClipSegmentToPlane(P(0, 0, 2), P(0, 0, 3), P(0, 0, 0), P(0, 0, 1), &out, &keep)); // all in front
    ExpectNear(out, P(0, 0, 2));
    EXPECT_FALSE(ClipSegmentToPlane(P(0, 0, -2), P(0, 0, -3), P(0, 0, 0), P(0, 0, 1), &out, &keep));
}

TEST(Intersection, LinesAndSegments) {
    float s = -1, t = -1;
    V point;
    ASSERT_TRUE(IntersectSegments(P(0, 0, 0), P(2, 0, 0), P(1, -1, 0), P(1, 1, 0), &point, &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    ExpectNear(point, P(1, 0, 0));
    // The lines meet beyond the segments: false, parameters still written.
    EXPECT_FALSE(IntersectSegments(P(0, 0, 0), P(1, 0, 0), P(3, -1, 0), P(3, 1, 0), nullptr, &s, &t));
    EXPECT_FLOAT_EQ(s, 3.0f);
    s = t = -1;
    EXPECT_FALSE(IntersectLines(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(2, 0, 0), &s, &t)); // parallel
    EXPECT_FALSE(IntersectLines(P(0, 0, 0), P(1, 0, 0), P(0, 0, 0.02f), P(0, 1, 0), &s, &t)); // skew
    EXPECT_EQ(s, -1.0f);
    // Each dropped coordinate: the lines in the xz and yz planes.
    ASSERT_TRUE(IntersectLines(P(0, 0, 0), P(1, 0, 0), P(2, 0, -1), P(0, 0, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    ASSERT_TRUE(IntersectLines(P(0, 0, 0), P(0, 1, 0), P(0, 3, 2), P(0, 0, -1), &s, &t));
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 2.0f);

    V pa, pb;
    ASSERT_TRUE(ClosestPointsOfLines(P(0, 0, 0), P(1, 0, 0), P(0, 1, 1), P(0, 2, 1), &pa, &pb, &s, &t));
    ExpectNear(pa, P(0, 0, 0));
    ExpectNear(pb, P(0, 0, 1));
    EXPECT_FALSE(ClosestPointsOfLines(P(0, 0, 0), P(0.0005f, 0, 0), P(0, 1, 1), P(0, 2, 1), &pa, &pb, &s, &t));
    EXPECT_FLOAT_EQ(DistanceOfLines(P(0, 0, 0), P(1, 0, 0), P(0, 0, 3), P(0, 1, 0)), 3.0f);
    EXPECT_FLOAT_EQ(DistanceOfLines(P(0, 0, 0), P(2, 0, 0), P(5, 0, 4), P(1, 0, 0)), 4.0f); // parallel
}

TEST(Intersection, SegmentRectangle) {
    const zefMatrix44 rect = Frame(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0));
    EXPECT_TRUE(IntersectSegmentRectangle(P(2, 2, 1), P(2, 2, -1), rect, 2, 2));
    EXPECT_TRUE(IntersectSegmentRectangle(P(3, 3, 1), P(3, 3, -1), rect, 2, 2)); // far corner counts
    EXPECT_FALSE(IntersectSegmentRectangle(P(0.5f, 2, 1), P(0.5f, 2, -1), rect, 2, 2));
    EXPECT_FALSE(IntersectSegmentRectangle(P(2, 2, 1), P(2, 2, 0.5f), rect, 2, 2));
    EXPECT_FALSE(IntersectSegmentRectangle(P(2, 2, 0), P(3, 2, 0), rect, 2, 2)); // in the plane
}

TEST(Intersection, TouchingRulesTable) {
    // Which routines count contact at exactly the boundary: one row per routine, the
    // touching case beside a hit just inside and a miss just outside.
    const zefMatrix44 id = *zefMatrix44::Identity();
    const V mn = P(-1, -1, -1), mx = P(1, 1, 1), unitMin = P(0, 0, 0), unitMax = P(1, 1, 1);
    V hit;
    const struct { const char* name; bool touching, inside, outside, touchingCounts; } cases[] = {
        {"SphereIntersectsSegment",
         SphereIntersectsSegment(P(0, 1, 0), P(-1, 0, 0), P(1, 0, 0), 1.0f),
         SphereIntersectsSegment(P(0, 0.99f, 0), P(-1, 0, 0), P(1, 0, 0), 1.0f),
         SphereIntersectsSegment(P(0, 1.01f, 0), P(-1, 0, 0), P(1, 0, 0), 1.0f), true},
        {"SphereIntersectsOrientedBox",
         SphereIntersectsOrientedBox(P(2, 0, 0), 1.0f, id, mn, mx),
         SphereIntersectsOrientedBox(P(1.99f, 0, 0), 1.0f, id, mn, mx),
         SphereIntersectsOrientedBox(P(2.01f, 0, 0), 1.0f, id, mn, mx), false},
        {"BoxIntersectsOrientedBox",
         BoxIntersectsOrientedBox(unitMin, unitMax, zefMatrix44::MakeTranslation(P(1, 0, 0)), unitMin, unitMax),
         BoxIntersectsOrientedBox(unitMin, unitMax, zefMatrix44::MakeTranslation(P(0.99f, 0, 0)), unitMin, unitMax),
         BoxIntersectsOrientedBox(unitMin, unitMax, zefMatrix44::MakeTranslation(P(1.01f, 0, 0)), unitMin, unitMax),
         false},
        {"OrientedBoxesIntersect",
         OrientedBoxesIntersect(id, unitMin, unitMax, zefMatrix44::MakeTranslation(P(0, 1, 0)), unitMin, unitMax),
         OrientedBoxesIntersect(id, unitMin, unitMax, zefMatrix44::MakeTranslation(P(0, 0.99f, 0)), unitMin, unitMax),
         OrientedBoxesIntersect(id, unitMin, unitMax, zefMatrix44::MakeTranslation(P(0, 1.01f, 0)), unitMin, unitMax),
         false},
        {"SegmentIntersectsOrientedBox",
         SegmentIntersectsOrientedBox(P(1, -3, 0), P(1, 3, 0), id, mn, mx),
         SegmentIntersectsOrientedBox(P(0.99f, -3, 0), P(0.99f, 3, 0), id, mn, mx),
         SegmentIntersectsOrientedBox(P(1.01f, -3, 0), P(1.01f, 3, 0), id, mn, mx), true},
        {"IntersectRayBox",
         IntersectRayBox(P(-5, 1, 0), P(1, 0, 0), mn, mx, &hit),
         IntersectRayBox(P(-5, 0.99f, 0), P(1, 0, 0), mn, mx, &hit),
         IntersectRayBox(P(-5, 1.01f, 0), P(1, 0, 0), mn, mx, &hit), true},
        {"SegmentsWithinDistance",
         SegmentsWithinDistance(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0), 1.0f),
         SegmentsWithinDistance(P(0, 0, 0), P(1, 0, 0), P(0, 0.99f, 0), P(1, 0.99f, 0), 1.0f),
         SegmentsWithinDistance(P(0, 0, 0), P(1, 0, 0), P(0, 1.01f, 0), P(1, 1.01f, 0), 1.0f), false},
        {"CircleIntersectsSegment2D",
         CircleIntersectsSegment2D(-2, 1, 2, 1, 0, 0, 1),
         CircleIntersectsSegment2D(-2, 0.99f, 2, 0.99f, 0, 0, 1),
         CircleIntersectsSegment2D(-2, 1.01f, 2, 1.01f, 0, 0, 1), false},
        {"IntersectSegmentRectangle",
         IntersectSegmentRectangle(P(2, 1, 1), P(2, 1, -1), Frame(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)), 2, 1),
         IntersectSegmentRectangle(P(1.99f, 0.99f, 1), P(1.99f, 0.99f, -1),
                                   Frame(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)), 2, 1),
         IntersectSegmentRectangle(P(2.01f, 1, 1), P(2.01f, 1, -1),
                                   Frame(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)), 2, 1),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.touching, c.touchingCounts);
        EXPECT_TRUE(c.inside);
        EXPECT_FALSE(c.outside);
    }
}

TEST(Intersection, SegmentSphere) {
    V p, q;
    ASSERT_TRUE(IntersectSegmentSphere(P(-3, 0, 0), P(3, 0, 0), P(0, 0, 0), 1.0f, &p, &q));
    ExpectNear(p, P(-1, 0, 0));
    ExpectNear(q, P(1, 0, 0));
    ASSERT_TRUE(IntersectSegmentSphere(P(0, 0, 0), P(3, 0, 0), P(0, 0, 0), 1.0f, &p, &q)); // starts inside
    ExpectNear(p, P(0, 0, 0));
    ExpectNear(q, P(1, 0, 0));
    ASSERT_TRUE(IntersectSegmentSphere(P(-3, 0, 0), P(0, 0, 0), P(0, 0, 0), 1.0f, &p, &q)); // ends inside
    ExpectNear(p, P(-1, 0, 0));
    ExpectNear(q, P(0, 0, 0));
    ASSERT_TRUE(IntersectSegmentSphere(P(-1, 1, 0), P(1, 1, 0), P(0, 0, 0), 1.0f, &p, &q)); // tangent
    ExpectNear(p, P(0, 1, 0));
    ExpectNear(q, P(1, 1, 0));
    EXPECT_FALSE(IntersectSegmentSphere(P(2, 0, 0), P(3, 0, 0), P(0, 0, 0), 1.0f, &p, &q)); // behind
    EXPECT_FALSE(IntersectSegmentSphere(P(-1, 2, 0), P(1, 2, 0), P(0, 0, 0), 1.0f, &p, &q));
}

TEST(Intersection, CapsulesAndCylinders) {
    V out, n;
    ASSERT_TRUE(SeparateCapsules(P(0, 0, 0), P(2, 0, 0), 0.5f, P(1, 0.5f, 0), P(1, 3, 0), 0.5f, &out, &n));
    ExpectNear(n, P(0, -1.0005f, 0));
    ExpectNear(out, P(1, -0.5005f, 0));
    EXPECT_FALSE(SeparateCapsules(P(0, 0, 0), P(2, 0, 0), 0.5f, P(1, 1.5f, 0), P(1, 3, 0), 0.5f, &out, &n));

    ASSERT_TRUE(PushSphereFromSegment(P(1, 0.5f, 0), 0.5f, P(0, 0, 0), P(2, 0, 0), 0.5f, &out));
    ExpectNear(out, P(0, 0.5f, 0));
    EXPECT_FALSE(PushSphereFromSegment(P(1, 1, 0), 0.5f, P(0, 0, 0), P(2, 0, 0), 0.5f, &out));
    ASSERT_TRUE(PushSphereFromSegment(P(-0.5f, 0, 0), 0.5f, P(0, 0, 0), P(2, 0, 0), 0.5f, &out)); // past an end
    ExpectNear(out, P(-0.5f, 0, 0));

    float t = 0, h = 0;
    V point;
    ASSERT_TRUE(IntersectRayCylinder(P(-5, 0, 1), P(1, 0, 0), P(0, 0, 0), P(0, 0, 1), 1.0f, 2.0f, &t, &point, &h));
    EXPECT_NEAR(t, 4.0f, 1e-5f);
    EXPECT_NEAR(h, 1.0f, 1e-5f);
    ExpectNear(point, P(-1, 0, 1));
    EXPECT_FALSE(IntersectRayCylinder(P(-5, 0, 3), P(1, 0, 0), P(0, 0, 0), P(0, 0, 1), 1.0f, 2.0f, &t, nullptr,
                                      nullptr)); // above: caps are not tested
    EXPECT_FALSE(IntersectRayCylinder(P(0, 0, -5), P(0, 0, 1), P(0, 0, 0), P(0, 0, 1), 1.0f, 2.0f, &t, nullptr,
                                      nullptr)); // along the axis

    float hits[2];
    ASSERT_EQ(IntersectLineCapsule(P(-5, 0, 1), P(2, 0, 0), P(0, 0, 0), P(0, 0, 2), 1.0f, hits), 2);
    EXPECT_NEAR(hits[0], 2.0f, 1e-5f);
    EXPECT_NEAR(hits[1], 3.0f, 1e-5f);
    ASSERT_EQ(IntersectLineCapsule(P(-5, 0, -0.5f), P(1, 0, 0), P(0, 0, 0), P(0, 0, 2), 1.0f, hits), 2); // base sphere
    EXPECT_NEAR(hits[0], 5.0f - std::sqrt(0.75f), 1e-5f);
    ASSERT_EQ(IntersectLineCapsule(P(0, 0, -5), P(0, 0, 1), P(0, 0, 0), P(0, 0, 2), 1.0f, hits), 2); // along
    EXPECT_NEAR(hits[0], 4.0f, 1e-5f);
    EXPECT_NEAR(hits[1], 8.0f, 1e-5f);
    EXPECT_EQ(IntersectLineCapsule(P(-5, 3, 1), P(1, 0, 0), P(0, 0, 0), P(0, 0, 2), 1.0f, hits), 0);
    V points[2];
    ASSERT_EQ(IntersectSegmentCapsule(P(-5, 0, 1), P(4.5f, 0, 0), P(0, 0, 0), P(0, 0, 2), 1.0f, points), 1);
    ExpectNear(points[0], P(-1, 0, 1));

    EXPECT_FLOAT_EQ(DistanceSquaredToSphere(P(3, 4, 9), P(0, 0, 0), 1.0f, V::MaskXY()), 16.0f);
    EXPECT_FLOAT_EQ(DistanceSquaredToSphere(P(0.5f, 0, 9), P(0, 0, 0), 1.0f, V::MaskXY()), 0.0f);
}

TEST(Intersection, RayBoxTable) {
    const V mn = P(-1, -1, -1), mx = P(1, 1, 1);
    const struct { const char* name; V origin, direction; bool hit; V at; } cases[] = {
        {"inside gives the origin", P(0.5f, 0, 0), P(1, 0, 0), true, P(0.5f, 0, 0)},
        {"face", P(-5, 0, 0), P(1, 0, 0), true, P(-1, 0, 0)},
        {"parallel outside the slab", P(-5, 2, 0), P(1, 0, 0), false, V::Zero()},
        {"exactly on an edge", P(-5, 1, 1), P(1, 0, 0), true, P(-1, 1, 1)},
        {"pointing away", P(-5, 0, 0), P(-1, 0, 0), false, V::Zero()},
        {"diagonal", P(-3, -3, 0), P(1, 1, 0), true, P(-1, -1, 0)},
        {"misses the corner", P(-3, -1.5f, 0), P(1, 0.1f, 0), false, V::Zero()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V hit = P(7, 7, 7);
        EXPECT_EQ(IntersectRayBox(c.origin, c.direction, mn, mx, &hit), c.hit);
        ExpectNear(hit, c.hit ? c.at : P(7, 7, 7));
    }
    V a, b;
    ASSERT_TRUE(IntersectSegmentBox(P(-3, 0, 0), P(3, 0, 0), mn, mx, &a, &b));
    ExpectNear(a, P(-1, 0, 0));
    ExpectNear(b, P(1, 0, 0));
    EXPECT_FALSE(IntersectSegmentBox(P(-5, 0, 0), P(-3, 0, 0), mn, mx, &a, &b)); // box beyond b

    const zefMatrix44 frame = RotZ(Math::HalfPi, P(10, 0, 0));
    V hit;
    ASSERT_TRUE(IntersectRayOrientedBox(P(10, -5, 0), P(0, 1, 0), frame, P(-2, -1, -1), P(2, 1, 1), &hit));
    ExpectNear(hit, P(10, -2, 0), 1e-4f);
    ASSERT_TRUE(IntersectSegmentOrientedBox(P(5, 0, 0), P(15, 0, 0), frame, P(-2, -1, -1), P(2, 1, 1), &a, &b));
    ExpectNear(a, P(9, 0, 0), 1e-4f);
    ExpectNear(b, P(11, 0, 0), 1e-4f);
}

TEST(Intersection, OrientedBoxes) {
    const zefMatrix44 rot = RotZ(Math::Pi / 4, P(0, 0, 0));
    // Segment against a 45° box of half extents 1: its corner reaches x = sqrt(2).
    EXPECT_TRUE(SegmentIntersectsOrientedBox(P(1.4f, -1, 0), P(1.4f, 1, 0), rot, P(-1, -1, -1), P(1, 1, 1)));
    EXPECT_FALSE(SegmentIntersectsOrientedBox(P(1.42f, -1, 0), P(1.42f, 1, 0), rot, P(-1, -1, -1), P(1, 1, 1)));
    // Crossing a corner region only a cross axis separates.
    EXPECT_FALSE(SegmentIntersectsOrientedBox(P(1.2f, 0.5f, -5), P(1.2f, 0.5f, 5), rot, P(-1, -1, -1),
                                              P(1, 1, 1)));
    EXPECT_TRUE(SegmentIntersectsOrientedBox(P(0, 0, -5), P(0, 0, 5), rot, P(-1, -1, -1), P(1, 1, 1)));

    // A 45° box beside an axis box: overlap through its corner only.
    EXPECT_TRUE(BoxIntersectsOrientedBox(P(-1, -1, -1), P(1, 1, 1), RotZ(Math::Pi / 4, P(2.3f, 0, 0)),
                                         P(-1, -1, -1), P(1, 1, 1)));
    EXPECT_FALSE(BoxIntersectsOrientedBox(P(-1, -1, -1), P(1, 1, 1), RotZ(Math::Pi / 4, P(2.5f, 0, 0)),
                                          P(-1, -1, -1), P(1, 1, 1)));
    const zefMatrix44 fa = RotZ(0.3f, P(5, 5, 0));
    zefMatrix44 fb;
    zefMatrix44::Multiply(&fb, *zefMatrix44::Identity(), fa);
    EXPECT_TRUE(OrientedBoxesIntersect(fa, P(0, 0, 0), P(1, 1, 1), RotZ(0.3f, P(5.5f, 5.5f, 0)), P(0, 0, 0),
                                       P(1, 1, 1)));
    EXPECT_FALSE(OrientedBoxesIntersect(fa, P(0, 0, 0), P(1, 1, 1), RotZ(0.3f, P(8, 5, 0)), P(0, 0, 0),
                                        P(1, 1, 1)));

    EXPECT_FLOAT_EQ(DistanceSquaredToBox(P(3, 0, 5), P(-1, -1, -1), P(1, 1, 1), V::MaskXY()), 4.0f);
    EXPECT_FLOAT_EQ(DistanceSquaredToBox(P(3, -3, 5), P(-1, -1, -1), P(1, 1, 1), V::MaskXYZ()), 24.0f);
    EXPECT_NEAR(DistanceSquaredToOrientedBox(P(10, 3, 0), RotZ(Math::HalfPi, P(10, 0, 0)), P(-2, -1, -1),
                                             P(2, 1, 1), V::MaskXYZ()),
                1.0f, 1e-4f);

    V lo, hi;
    ASSERT_TRUE(OverlapIntervals(V::Splat(3), V::Splat(0), V::Splat(1), V::Splat(5), &lo, &hi));
    EXPECT_FLOAT_EQ(lo.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.x, 3.0f);
    EXPECT_FALSE(OverlapIntervals(V::Splat(0), V::Splat(1), V::Splat(2), V::Splat(3), &lo, &hi));
}

TEST(Intersection, CircleAndTriangles) {
    EXPECT_TRUE(CircleIntersectsSegment2D(-2, 0.5f, 2, 0.5f, 0, 0, 1));
    EXPECT_FALSE(CircleIntersectsSegment2D(-2, 1, 2, 1, 0, 0, 1)); // touching is not inside
    EXPECT_TRUE(CircleIntersectsSegment2D(0.5f, 0, 5, 5, 0, 0, 1)); // end point inside
    EXPECT_FALSE(CircleIntersectsSegment2D(2, 0, 5, 0, 0, 0, 1));

    V p, q;
    ASSERT_TRUE(IntersectTrianglePlane(P(0, 0, 1), P(0, 0, 0), P(0, 0, -1), P(2, 0, 1), P(0, 2, 1), &p, &q));
    ExpectNear(p, P(1, 0, 0));
    ExpectNear(q, P(0, 1, 0));
    EXPECT_FALSE(IntersectTrianglePlane(P(0, 0, 1), P(0, 0, 0), P(0, 0, 1), P(2, 0, 1), P(0, 2, 1), &p, &q));
    ASSERT_TRUE(TriangleCrossingPoints(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0), 1, -1, 1, &p, &q)); // lone B
    ExpectNear(p, P(1, 1, 0));
    ExpectNear(q, P(1, 0, 0));

    // Rectangle z = 0, x in 0..1, y in 0..1; a triangle standing across it.
    const zefMatrix44 rect = Frame(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 0));
    ASSERT_TRUE(IntersectTriangleRectangle(rect, V::Splat(1), V::Splat(1), P(-1, 0.5f, -1), P(3, 0.5f, -1),
                                           P(1, 0.5f, 1), &p, &q));
    ExpectNear(p, P(0, 0.5f, 0));
    ExpectNear(q, P(1, 0.5f, 0));
    EXPECT_FALSE(IntersectTriangleRectangle(rect, V::Splat(1), V::Splat(1), P(-1, 2, -1), P(3, 2, -1),
                                            P(1, 2, 1), &p, &q));
}

TEST(Intersection, DistancesAgainstSampling) {
    EXPECT_FLOAT_EQ(SegmentDistanceSquared(P(-1, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 1, 0), nullptr, nullptr), 0.0f);
    float s = -1, t = -1;
    EXPECT_FLOAT_EQ(SegmentDistanceSquared(P(0, 0, 0), P(2, 0, 0), P(0, 1, 0), P(2, 1, 0), &s, &t), 1.0f);
    EXPECT_NEAR(SegmentDistanceSquared(P(0, 0, 0), P(1, 0, 0), P(3, 1, 0), P(5, 1, 0), &s, &t), 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    auto rp = [&] { return P(u(rng), u(rng), u(rng)); };
    for (int iter = 0; iter < 200; ++iter) {
        SCOPED_TRACE(iter);
        const V a0 = rp(), a1 = rp(), b0 = rp(), b1 = rp(), A = rp(), B = rp(), C = rp(), p = rp();
        double bestSeg = 1e30, bestTri = 1e30;
        const int n = 100;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const float fi = static_cast<float>(i) / n, fj = static_cast<float>(j) / n;
                const V x = V::Sub(V::Add(a0, V::GetScaled(V::Sub(a1, a0), fi)),
                                   V::Add(b0, V::GetScaled(V::Sub(b1, b0), fj)));
                bestSeg = std::min(bestSeg, static_cast<double>(x.LengthSquared()));
                if (i + j <= n) {
                    const V y = V::Add(A, V::Add(V::GetScaled(V::Sub(B, A), fi), V::GetScaled(V::Sub(C, A), fj)));
                    bestTri = std::min(bestTri, static_cast<double>(V::Sub(p, y).LengthSquared()));
                }
            }
        const float seg = SegmentDistanceSquared(a0, a1, b0, b1, &s, &t);
        EXPECT_LE(seg, bestSeg + 1e-4);
        EXPECT_GE(seg, bestSeg - 0.05 * std::sqrt(bestSeg) - 0.002);
        const V on = V::Sub(V::Add(a0, V::GetScaled(V::Sub(a1, a0), s)), V::Add(b0, V::GetScaled(V::Sub(b1, b0), t)));
        EXPECT_NEAR(on.LengthSquared(), seg, 1e-3f);
        V closest;
        const float tri = DistanceSquaredPointTriangle(p, A, B, C, &closest);
        EXPECT_LE(tri, bestTri + 1e-4);
        EXPECT_GE(tri, bestTri - 0.05 * std::sqrt(bestTri) - 0.002);
        EXPECT_NEAR(V::Sub(p, closest).LengthSquared(), tri, 1e-3f);
    }
}

TEST(Intersection, ClipPolygonCycles) {
    const V square[4] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    V out[kClipBufferVertices];
    // Wholly kept: the cycle starts with the last vertex.
    ASSERT_EQ(ClipPolygonByPlane(V::Set(1, 0, 0, -5), square, 4, out), 4u);
    ExpectNear(out[0], square[3]);
    ExpectNear(out[1], square[0]);
    ASSERT_EQ(ClipPolygonByBox(P(-1, -1, -1), P(2, 2, 2), square, 4, out), 4u);
    for (int i = 0; i < 4; ++i)
        ExpectNear(out[i], square[(i + 6) % 4]);
    EXPECT_EQ(ClipPolygonByBox(P(5, 5, -1), P(6, 6, 1), square, 4, out), 0u);
    EXPECT_EQ(ClipPolygonByPlane(V::Set(1, 0, 0, -5), square, 2, out), 0u);
    // Cut in half by x < 0.5.
    ASSERT_EQ(ClipPolygonByPlane(V::Set(1, 0, 0, -0.5f), square, 4, out), 4u);
    ExpectNear(out[0], square[3]);
    ExpectNear(out[1], square[0]);
    ExpectNear(out[2], P(0.5f, 0, 0));
    ExpectNear(out[3], P(0.5f, 1, 0));
    // A corner cut adds a vertex.
    EXPECT_EQ(ClipPolygonByBox(P(-1, -1, -1), P(0.5f, 0.5f, 1), square, 4, out), 4u);
    EXPECT_EQ(ClipPolygonByBox(P(-1, -1, -1), P(1.5f, 0.5f, 1), square, 4, out), 4u);
}

TEST(Intersection, ClipPolygonRefusesWhatExceedsItsBuffers) {
    V ring[40];
    auto make = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            const float a = Math::TwoPi * static_cast<float>(i) / static_cast<float>(n);
            ring[i] = P(std::cos(a), std::sin(a), 0);
        }
    };
    V out[kClipBufferVertices];
    make(32);
    EXPECT_EQ(ClipPolygonByBox(P(-2, -2, -1), P(2, 2, 1), ring, 32, out), 32u); // in range: unchanged
    // Cutting vertex 0 alone turns 32 vertices into 33: refused, nothing written past the end.
    EXPECT_EQ(ClipPolygonByBox(P(-2, -2, -1), P(0.99f, 2, 1), ring, 32, out), 0u);
    make(33);
    EXPECT_EQ(ClipPolygonByBox(P(-2, -2, -1), P(2, 2, 1), ring, 33, out), 0u);
    make(20);
    EXPECT_EQ(ClipPolygonByBox(P(-2, -2, -1), P(0.99f, 2, 1), ring, 20, out), 21u);
}

} // namespace
