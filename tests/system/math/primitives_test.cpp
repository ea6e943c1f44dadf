#include "system/math/matrix44.h"
#include "system/math/orientedbox.h"
#include "system/math/plane.h"
#include "system/math/segment.h"
#include "system/math/sphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

zefVector3 P3(float x, float y, float z) { return zefVector3{x, y, z}; }

void ExpectNear(const zefVector3& a, const zefVector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

Plane MakePlane(float nx, float ny, float nz, float d) { return Plane{nx, ny, nz, d}; }

OrientedBox AxisBox(const zefVector3& centre, const zefVector3& half) {
    OrientedBox b;
    const zefVector3 axes[3] = {P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1)};
    b.Set(centre, axes, half);
    return b;
}

TEST(Primitives, PlaneBasics) {
    Plane zero{};
    zero.Clear();
    EXPECT_FALSE(zero.Normalize());
    EXPECT_EQ(zero.nx, 0.0f);
    EXPECT_EQ(zero.d, 0.0f);
    const Plane zn = MakePlane(0.0004f, 0, 0, 3).GetNormalized();
    EXPECT_EQ(zn.nx, 0.0f);
    EXPECT_EQ(zn.d, 0.0f);

    Plane p = MakePlane(0, 0, 2, -4);
    ASSERT_TRUE(p.Normalize());
    EXPECT_FLOAT_EQ(p.nz, 1.0f);
    EXPECT_FLOAT_EQ(p.d, -2.0f);
    EXPECT_FLOAT_EQ(p.Distance(P3(7, 7, 5)), 3.0f);
    zefVector3 out;
    MakePlane(0, 0, 2, -4).ProjectPoint(P3(1, 1, 5), &out); // not unit: divided by the length
    ExpectNear(out, P3(1, 1, -1));

    Plane t;
    t.FromThreePoints(P3(0, 0, 1), P3(1, 0, 1), P3(0, 1, 1));
    EXPECT_TRUE(t.IsNearlyEqual(MakePlane(0, 0, 1, -1)));
    EXPECT_FALSE(t.IsNearlyEqual(MakePlane(0, 0, 1, -1.002f)));
    t.FromNormalAndPoint(P3(1, 0, 0), P3(3, 9, 9));
    EXPECT_FLOAT_EQ(t.d, -3.0f);
}

TEST(Primitives, SegmentTests) {
    Segment s;
    s.Set(P3(0, 0, -1), P3(0, 0, 1));
    const Plane floor = MakePlane(0, 0, 1, 0);
    zefVector3 at;
    EXPECT_TRUE(s.IntersectsPlane(floor));
    ASSERT_TRUE(s.IntersectPlane(floor, &at));
    ExpectNear(at, P3(0, 0, 0));
    Segment flat;
    flat.Set(P3(0, 0, 0), P3(1, 0, 0)); // lies in the plane: parallel, so false
    EXPECT_FALSE(flat.IntersectsPlane(floor));
    EXPECT_FALSE(flat.IntersectPlane(floor, &at));
    Segment above;
    above.Set(P3(0, 0, 1), P3(0, 0, 2));
    EXPECT_FALSE(above.IntersectsPlane(floor));

    EXPECT_TRUE(flat.ContainsPoint(P3(0.5f, 0, 0)));
    EXPECT_TRUE(flat.ContainsPoint(P3(0, 0, 0)));
    EXPECT_TRUE(flat.ContainsPoint(P3(1, 0, 0)));
    EXPECT_FALSE(flat.ContainsPoint(P3(1.5f, 0, 0)));
    EXPECT_FALSE(flat.ContainsPoint(P3(0.5f, 0.1f, 0)));

    ASSERT_TRUE(flat.ProjectPoint(P3(0.25f, 3, 0), &at));
    ExpectNear(at, P3(0.25f, 0, 0));
    EXPECT_FALSE(flat.ProjectPoint(P3(-0.1f, 3, 0), &at));

    Segment other;
    other.Set(P3(0.5f, -1, 2), P3(0.5f, 1, 2));
    ASSERT_TRUE(flat.ClosestApproach(other, &at));
    ExpectNear(at, P3(0.5f, 0, 0));
    other.Set(P3(0, 1, 0), P3(1, 1, 0));
    EXPECT_FALSE(flat.ClosestApproach(other, &at));

    Segment moved = flat;
    moved.Translate(P3(1, 2, 3));
    ExpectNear(moved.start, P3(1, 2, 3));
    moved.Set(P3(1, 0, 0), P3(2, 0, 0));
    moved.Rotate(P3(0, 0, 1), Math::HalfPi);
    ExpectNear(moved.start, P3(0, 1, 0));
    ExpectNear(moved.end, P3(0, 2, 0));

    const OrientedBox box = AxisBox(P3(0, 0, 0), P3(1, 1, 1));
    Segment touch;
    touch.Set(P3(1, -3, 0), P3(1, 3, 0)); // touching a face counts
    EXPECT_TRUE(touch.IntersectsOrientedBox(box));
    touch.Set(P3(1.01f, -3, 0), P3(1.01f, 3, 0));
    EXPECT_FALSE(touch.IntersectsOrientedBox(box));
    touch.Set(P3(1.5f, 0.8f, -3), P3(0.8f, 1.5f, -3)); // below the box
    EXPECT_FALSE(touch.IntersectsOrientedBox(box));
    touch.Set(P3(1.5f, 0.9f, 0), P3(0.9f, 1.5f, 0)); // beside the corner: the cross axis separates
    EXPECT_FALSE(touch.IntersectsOrientedBox(box));
    touch.Set(P3(1.5f, 0.4f, 0), P3(0.4f, 1.5f, 0));
    EXPECT_TRUE(touch.IntersectsOrientedBox(box));
}

TEST(Primitives, SphereTests) {
    const Sphere s{P3(0, 0, 0), 1.0f};
    EXPECT_TRUE(s.ContainsPoint(P3(1, 0, 0)));
    EXPECT_FALSE(s.ContainsPoint(P3(1.001f, 0, 0)));
    EXPECT_TRUE(s.IntersectsPlane(MakePlane(0, 0, 1, -1))); // at exactly the radius
    EXPECT_FALSE(s.IntersectsPlane(MakePlane(0, 0, 1, -1.01f)));
    EXPECT_TRUE(MakePlane(0, 0, 1, 1).IntersectsSphere(s));
    EXPECT_TRUE(s.IntersectsSphere(Sphere{P3(3, 0, 0), 2.0f}));
    EXPECT_FALSE(s.IntersectsSphere(Sphere{P3(3.01f, 0, 0), 2.0f}));

    Segment seg;
    float d = -1;
    seg.Set(P3(-5, 0, 0), P3(5, 0, 0));
    ASSERT_TRUE(s.IntersectSegment(seg, &d));
    EXPECT_FLOAT_EQ(d, 4.0f);
    seg.Set(P3(0, 0, 0), P3(5, 0, 0)); // starts inside: the exit
    ASSERT_TRUE(s.IntersectSegment(seg, &d));
    EXPECT_FLOAT_EQ(d, 1.0f);
    seg.Set(P3(-5, 0, 0), P3(-4.5f, 0, 0)); // too short to reach
    EXPECT_FALSE(s.IntersectSegment(seg, nullptr));
    seg.Set(P3(3, 0, 0), P3(5, 0, 0)); // sphere behind the start
    EXPECT_FALSE(s.IntersectSegment(seg, nullptr));
    seg.Set(P3(-5, 2, 0), P3(5, 2, 0));
    EXPECT_FALSE(s.IntersectSegment(seg, nullptr));
}

TEST(Primitives, SphereInsideAnElongatedBox) {
    // Half extents that differ per axis: the box's own frame must be used.
    const OrientedBox box = AxisBox(P3(0, 0, 0), P3(2, 0.5f, 0.5f));
    EXPECT_TRUE((Sphere{P3(1.9f, 0, 0), 0.1f}).IntersectsOrientedBox(box));
    EXPECT_TRUE((Sphere{P3(2.1f, 0, 0), 0.1f}).IntersectsOrientedBox(box)); // touching counts
    EXPECT_FALSE((Sphere{P3(2.2f, 0, 0), 0.1f}).IntersectsOrientedBox(box));
    EXPECT_FALSE((Sphere{P3(0, 0.7f, 0), 0.1f}).IntersectsOrientedBox(box));
    OrientedBox turned = box;
    turned.Rotate(P3(0, 0, 1), Math::HalfPi); // now long along y
    EXPECT_TRUE((Sphere{P3(0, 1.9f, 0), 0.1f}).IntersectsOrientedBox(turned));
    EXPECT_FALSE((Sphere{P3(1.9f, 0, 0), 0.1f}).IntersectsOrientedBox(turned));
}

TEST(Primitives, OrientedBoxTests) {
    OrientedBox b;
    b.FromTwoPoints(P3(0, 0, 0), P3(2, 4, 6));
    ExpectNear(b.centre, P3(1, 2, 3));
    ExpectNear(b.halfExtents, P3(1, 2, 3));
    EXPECT_TRUE(b.ContainsPoint(P3(2, 4, 6))); // a corner
    EXPECT_TRUE(b.ContainsPoint(P3(0, 0, 0)));
    EXPECT_FALSE(b.ContainsPoint(P3(2.01f, 4, 6)));
    EXPECT_TRUE(b.IntersectsPlane(MakePlane(1, 0, 0, -2)));
    EXPECT_FALSE(b.IntersectsPlane(MakePlane(1, 0, 0, -2.01f)));

    const zefVector3 skew[3] = {P3(2, 0, 0), P3(0, 3, 0), P3(0, 0, 0.5f)};
    OrientedBox s;
    s.Set(P3(0, 0, 0), skew, P3(1, 1, 1));
    ExpectNear(s.axes[1], P3(0, 1, 0));

    const OrientedBox a = AxisBox(P3(0, 0, 0), P3(1, 1, 1));
    OrientedBox c = AxisBox(P3(0, 0, 0), P3(1, 1, 1));
    c.Rotate(P3(0, 0, 1), Math::Pi / 4);
    c.centre = P3(2.3f, 0, 0);
    EXPECT_TRUE(a.IntersectsOrientedBox(c));
    c.centre = P3(2.5f, 0, 0);
    EXPECT_FALSE(a.IntersectsOrientedBox(c));
    EXPECT_TRUE(a.IntersectsOrientedBox(AxisBox(P3(2, 0, 0), P3(1, 1, 1)))); // touching faces count
    EXPECT_FALSE(a.IntersectsOrientedBox(AxisBox(P3(2.01f, 0, 0), P3(1, 1, 1))));
}

} // namespace
