#include "system/math/matrix44.h"
#include "system/math/plane.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using V = zefVector4;

V P(float x, float y, float z) { return V::Set3(x, y, z); }

TEST(PlaneCulling, SinglePlaneTable) {
    const V mn = P(0, 0, 0), mx = P(1, 1, 1);
    const struct { const char* name; Plane plane; int32_t inFront, code; } cases[] = {
        {"wholly in front", {1, 0, 0, 1}, 1, 2},
        {"wholly behind", {1, 0, 0, -5}, 0, 1},
        {"straddling", {1, 0, 0, -0.5f}, 0, 3},
        {"nearest corner on the plane", {1, 0, 0, 0}, 0, 3},
        {"farthest corner on the plane: touching from behind", {1, 0, 0, -1}, 0, 1},
        {"negative normal picks the maximum", {-1, 0, 0, 2}, 1, 2},
        {"negative normal, straddling", {-1, 0, 0, 0.5f}, 0, 3},
        {"diagonal touching the far corner", {1, 1, 1, -3}, 0, 1},
        {"diagonal just cutting it", {1, 1, 1, -2.99f}, 0, 3},
        {"negative zero counts as not negative", {-0.0f, 1, 0, 0.5f}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plane::IsBoxInFront(c.plane, mn, mx), c.inFront);
        EXPECT_EQ(Plane::ClassifyBox(c.plane, mn, mx), c.code);
        // The identity transform changes nothing.
        EXPECT_EQ(Plane::IsTransformedBoxInFront(c.plane, *zefMatrix44::Identity(), mn, mx), c.inFront);
        EXPECT_EQ(Plane::ClassifyTransformedBox(c.plane, *zefMatrix44::Identity(), mn, mx), c.code);
    }
    // A flat box is classified like any other.
    EXPECT_EQ(Plane::ClassifyBox(Plane{0, 0, 1, -1}, P(0, 0, 1), P(1, 1, 1)), 1);
    EXPECT_EQ(Plane::ClassifyBox(Plane{1, 0, 0, -0.5f}, P(0, 0, 1), P(1, 1, 1)), 3);
    EXPECT_EQ(Plane::ClassifyBox(Plane{0, 0, 1, -0.5f}, P(0, 0, 1), P(1, 1, 1)), 2);
}

TEST(PlaneCulling, TransformedBoxes) {
    const V mn = P(-1, -1, -1), mx = P(1, 1, 1);
    // Translation by t shifts d by t·n: the box at x = 10 is in front of x = 5.
    const zefMatrix44 moved = zefMatrix44::MakeTranslation(P(10, 0, 0));
    EXPECT_EQ(Plane::ClassifyTransformedBox(Plane{1, 0, 0, -5}, moved, mn, mx), 2);
    EXPECT_EQ(Plane::ClassifyBox(Plane{1, 0, 0, 5}, mn, mx), 2);
    EXPECT_EQ(Plane::ClassifyTransformedBox(Plane{1, 0, 0, -10}, moved, mn, mx), 3);
    EXPECT_EQ(Plane::IsTransformedBoxInFront(Plane{1, 0, 0, -8.9f}, moved, mn, mx), 1);
    EXPECT_EQ(Plane::IsTransformedBoxInFront(Plane{1, 0, 0, -9}, moved, mn, mx), 0);
    // A box long along its own x turned to lie along world y.
    zefMatrix44 turned = *zefMatrix44::Identity();
    turned.row[0] = P(0, 1, 0);
    turned.row[1] = P(-1, 0, 0);
    const V longMax = P(4, 1, 1), longMin = P(-4, -1, -1);
    EXPECT_EQ(Plane::ClassifyTransformedBox(Plane{0, 1, 0, -3}, turned, longMin, longMax), 3);
    EXPECT_EQ(Plane::ClassifyTransformedBox(Plane{1, 0, 0, -3}, turned, longMin, longMax), 1);
}

TEST(PlaneCulling, PlaneSets) {
    // A view-volume-like set: the unit cube's six faces, outward normals.
    const Plane cube[6] = {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1},
                           {0, -1, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}};
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(cube, 0, P(0, 0, 0), P(1, 1, 1)), 0);
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(cube, 6, P(-0.5f, -0.5f, -0.5f), P(0.5f, 0.5f, 0.5f)), 1);
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(cube, 6, P(0.5f, -0.5f, -0.5f), P(1.5f, 0.5f, 0.5f)), 3);
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(cube, 6, P(2, -0.5f, -0.5f), P(3, 0.5f, 0.5f)), 2);
    // Stops at the plane that rejects: a NaN plane after it is never read.
    Plane withNaN[3] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {0, 0, 0, 0}};
    withNaN[2].d = std::numeric_limits<float>::quiet_NaN();
    withNaN[2].nx = withNaN[2].d;
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(withNaN, 3, P(2, 0, 0), P(3, 1, 1)), 2);
    // Inside the first two planes; no comparison with the NaN plane holds, so it gives 1.
    EXPECT_EQ(Plane::ClassifyBoxAgainstPlanes(withNaN, 3, P(-0.5f, 0, 0), P(0.5f, 1, 1)), 1);
}

} // namespace
