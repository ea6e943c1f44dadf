#include "system/math/polygongeometry.h"
#include "system/math/mathtesting.h"
#include "system/math/segmentgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

using V = zefVector4;
using namespace SegmentGeometry;

using MathTesting::P;

void Fill(PolygonBuffer* b, std::initializer_list<V> points) {
    for (const V& p : points)
        b->PushBack(p);
}

using MathTesting::ExpectNear;

TEST(PolygonGeometry, SegmentParametersAndFrames) {
    const V seg[2] = {P(0, 0, 0), P(4, 1, 9)};
    V out;
    EXPECT_FLOAT_EQ(PointParameterByDominantAxis(seg, P(0, 0, 4.5f), 0, 0, &out), 0.5f); // z dominates
    EXPECT_FLOAT_EQ(PointParameterByDominantAxis(seg, P(2, 0, 0), 1, 0, &out), 0.5f);    // 2D: x dominates
    ExpectNear(out, P(2, 0.5f, 4.5f));
    EXPECT_FLOAT_EQ(PointParameterByDominantAxis(seg, P(0, 0, 9.005f), 0, 0, nullptr), 1.0f); // snapped
    EXPECT_GT(PointParameterByDominantAxis(seg, P(0, 0, 9.5f), 0, 0, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(PointParameterByDominantAxis(seg, P(0, 0, 9.5f), 0, 1, nullptr), 1.0f); // clamped
    EXPECT_FLOAT_EQ(PointParameterByDominantAxis(seg, P(0, 0, -1), 0, 1, nullptr), 0.0f);

    const V flat[2] = {P(0, 0), P(2, 0)};
    EXPECT_TRUE(ProjectsOntoSegment(flat, P(1, 5)));
    EXPECT_FALSE(ProjectsOntoSegment(flat, P(-1, 5)));
    EXPECT_FALSE(ProjectsOntoSegment(flat, P(3, 5)));
    EXPECT_TRUE(ProjectsOntoSegment(flat, P(2, 5))); // at the end: zero counts as positive
    EXPECT_FALSE(ProjectsOntoSegment(flat, P(0, 5)));

    float along = 0, across = 0;
    ASSERT_TRUE(PointInEdgeFrame(flat, P(1.5f, -2), &along, &across));
    EXPECT_FLOAT_EQ(along, 1.5f);
    EXPECT_FLOAT_EQ(across, 2.0f); // right of +x is -y
    const V none[2] = {P(1, 1), P(1, 1)};
    EXPECT_FALSE(PointInEdgeFrame(none, P(0, 0), &along, &across));

    ExpectNear(TriangleNormal(P(0, 0), P(1, 0), P(0, 1)), P(0, 0, 1));
    ExpectNear(TriangleNormal(P(0, 0), P(1e-5f, 0), P(0, 1e-5f)), P(0, 0, 1)); // tiny: scaled first
    ExpectNear(TriangleNormal(P(0, 0), P(1, 0), P(2, 0)), P(0, 0, 1));         // degenerate
    ExpectNear(TriangleNormal(P(0, 0), P(0, 1), P(1, 0)), P(0, 0, -1));
}

TEST(PolygonGeometry, VerticesEdgesAndOutlines) {
    PolygonBuffer square;
    Fill(&square, {P(0, 0), P(2, 0), P(2, 2), P(0, 2)});
    EXPECT_EQ(FindNearestVertex(square, P(1.9f, 1.8f, 5), 0.5f, 1), 2);
    EXPECT_EQ(FindNearestVertex(square, P(1.9f, 1.8f, 5), 0.5f, 0), -1); // z counts without flat2D
    EXPECT_EQ(FindNearestVertex(square, P(1, 1), 0.5f, 1), -1);
    EXPECT_FLOAT_EQ(PerimeterBetween(square, 1, 3), 4.0f);
    EXPECT_FLOAT_EQ(PerimeterBetween(square, 3, 1), 4.0f);
    EXPECT_FLOAT_EQ(PerimeterBetween(square, 2, 2), 0.0f);
    V c;
    EXPECT_EQ(FindNearestEdge(square, P(1, -0.5f), &c, 0), 0);
    ExpectNear(c, P(1, 0));
    EXPECT_EQ(FindNearestEdge(square, P(2.5f, 1), &c, 0), 1);

    PolygonBuffer wall; // a steep edge is skipped on request
    Fill(&wall, {P(0, 0, 0), P(0, 0, 5), P(3, 0, 5)});
    EXPECT_EQ(FindNearestEdge(wall, P(0.2f, 0, 2), &c, 0), 0);
    EXPECT_NE(FindNearestEdge(wall, P(0.2f, 0, 2), &c, 1), 0);

    EXPECT_EQ(PolygonOrientation(square, 2), 1);
    PolygonBuffer reversed;
    Fill(&reversed, {P(0, 0), P(0, 2), P(2, 2), P(2, 0)});
    EXPECT_EQ(PolygonOrientation(reversed, 2), -1);
    MakeWindingConsistent(&reversed, true);
    EXPECT_EQ(PolygonOrientation(reversed, 2), 1);

    EXPECT_TRUE(PolygonHasTurn(square, 1.0f, -1));
    EXPECT_FALSE(PolygonHasTurn(square, 3.0f, -1)); // smaller than the size asked for
    PolygonBuffer line;
    Fill(&line, {P(0, 0, 0), P(5, 5, 1), P(10, 10, 0)});
    EXPECT_TRUE(PolygonHasTurn(line, 1.0f, -1));
    EXPECT_FALSE(PolygonHasTurn(line, 1.0f, 2)); // straight once z is dropped

    const uint32_t values[3] = {4, 9, 2};
    EXPECT_TRUE(ContainsValue(values, 3, 2));
    EXPECT_FALSE(ContainsValue(values, 2, 2));
}

TEST(PolygonGeometry, ClassifyPointTable) {
    PolygonBuffer ccw, cw, ell;
    Fill(&ccw, {P(0, 0), P(4, 0), P(4, 4), P(0, 4)});
    Fill(&cw, {P(0, 0), P(0, 4), P(4, 4), P(4, 0)});
    // An L shape with a reflex corner at (2, 2).
    Fill(&ell, {P(0, 0), P(4, 0), P(4, 2), P(2, 2), P(2, 4), P(0, 4)});
    const struct { const char* name; const Polygon* polygon; V p; int32_t expected; } cases[] = {
        {"centre", &ccw, P(2, 2), 1},
        {"centre, clockwise", &cw, P(2, 2), 1},
        {"outside", &ccw, P(5, 2), -1},
        {"outside, clockwise", &cw, P(5, 2), -1},
        {"on an edge", &ccw, P(4, 2), 0},
        {"near a convex corner inside", &ccw, P(0.05f, 0.05f), 1},
        {"near a convex corner outside", &ccw, P(-0.1f, -0.1f), -1},
        {"beside the reflex corner, inside", &ell, P(1.9f, 2.1f), 1},
        {"beside the reflex corner, outside", &ell, P(2.1f, 2.1f), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyPointInPolygon(*c.polygon, c.p, 0.001f), c.expected);
    }
    V inside;
    ASSERT_TRUE(FindInteriorPoint(ell, &inside));
    EXPECT_EQ(ClassifyPointInPolygon(ell, inside, 0.0f), 1);

    PolygonBuffer small, crossing;
    Fill(&small, {P(1, 1), P(3, 1), P(3, 3), P(1, 3)});
    Fill(&crossing, {P(3, 3), P(6, 3), P(6, 6), P(3, 6)});
    EXPECT_TRUE(PolygonInsidePolygon(small, ccw));
    EXPECT_FALSE(PolygonInsidePolygon(crossing, ccw));
    EXPECT_FALSE(PolygonsCross(small, PolygonBuffer()));
    EXPECT_TRUE(PolygonsCross(crossing, ccw));
    const V ray[2] = {P(-1, 2), P(10, 2)};
    float s = 0;
    EXPECT_EQ(NearestEdgeCrossing(ccw, ray, &s), 3);
    EXPECT_NEAR(s, 1.0f / 11.0f, 1e-5f);
}

TEST(PolygonGeometry, CleanUpKeepsOrder) {
    PolygonBuffer p;
    Fill(&p, {P(0, 0), P(0, 0.0001f), P(2, 0), P(2, 0.05f), P(2, 2), P(1, 2.05f), P(0, 2), P(0, 0.0002f)});
    RemoveCoincidentVertices(&p);
    ASSERT_EQ(p.GetSize(), 6u); // the two near copies of (0, 0) go, the closing one too
    ExpectNear(p[1], P(2, 0));
    RemoveCloseVertices(&p, 0.1f);
    ASSERT_EQ(p.GetSize(), 5u);
    RemoveNearlyStraightVertices(&p);
    ASSERT_EQ(p.GetSize(), 4u);
    ExpectNear(p[3], P(0, 2));
    ReversePolygon(&p);
    ExpectNear(p[0], P(0, 2));
    ExpectNear(p[3], P(0, 0));
}

TEST(PolygonGeometry, SharedEdgesGetMidpoints) {
    PolygonBuffer left, right;
    Fill(&left, {P(0, 0), P(2, 0), P(2, 2), P(0, 2)});
    Fill(&right, {P(2.00005f, 2), P(2, 0), P(4, 0), P(4, 2)}); // shares the edge x = 2, reversed
    EXPECT_EQ(InsertSharedEdgeMidpoints(&left, &right), 1u);
    ASSERT_EQ(left.GetSize(), 5u);
    ASSERT_EQ(right.GetSize(), 5u);
    EXPECT_NEAR(left[2].x, 2.0f, 1e-4f);
    EXPECT_NEAR(left[2].y, 1.0f, 1e-6f);
    EXPECT_NEAR(right[1].y, 1.0f, 1e-6f); // between its (2, 2) and (2, 0)
    EXPECT_EQ(InsertSharedEdgeMidpoints(&left, &right), 2u); // each half is shared again
    EXPECT_EQ(left.GetSize(), 7u);
    PolygonBuffer apart;
    Fill(&apart, {P(5, 5), P(6, 5), P(6, 6)});
    EXPECT_EQ(InsertSharedEdgeMidpoints(&left, &apart), 0u);
    EXPECT_EQ(left.GetSize(), 7u);
    PolygonBuffer corner; // two shared vertices that are not an edge of the other
    Fill(&corner, {P(0, 0), P(-1, 1), P(2, 0), P(1, -1)});
    PolygonBuffer square;
    Fill(&square, {P(0, 0), P(1, 0.5f), P(2, 0), P(1, 3)});
    EXPECT_EQ(InsertSharedEdgeMidpoints(&square, &corner), 0u);
}

TEST(PolygonGeometry, TriangleCrossings) {
    const V tri[3] = {P(0, 0, 0), P(4, 0, 0), P(0, 4, 0)};
    V out[2];
    ASSERT_EQ(SegmentTriangleIntersection(P(1, 1, -1), P(1, 1, 1), tri, out), 1);
    ExpectNear(out[0], P(1, 1, 0));
    EXPECT_EQ(SegmentTriangleIntersection(P(5, 5, -1), P(5, 5, 1), tri, out), 0);
    EXPECT_EQ(SegmentTriangleIntersection(P(1, 1, 1), P(1, 1, 2), tri, out), 0);
    // In the plane: where it crosses the edges, in edge order.
    ASSERT_EQ(SegmentTriangleIntersection(P(-1, 1, 0), P(5, 1, 0), tri, out), 2);
    ExpectNear(out[0], P(3, 1, 0));
    ExpectNear(out[1], P(0, 1, 0));

    const V standing[3] = {P(1, 1, -1), P(1, 1, 1), P(1, -3, 0)};
    ASSERT_EQ(TriangleTriangleIntersection(tri, standing, out), 2);
    const V far[3] = {P(10, 10, -1), P(10, 10, 1), P(10, 12, 0)};
    EXPECT_EQ(TriangleTriangleIntersection(tri, far, out), 0);
}

} // namespace
