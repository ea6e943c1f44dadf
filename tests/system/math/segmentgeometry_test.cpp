#include "system/math/pointonsegment2d.h"
#include "system/math/segmentgeometry.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using V = zefVector4;
using namespace SegmentGeometry;

using MathTesting::P;

TEST(SegmentGeometry, ClosestPointAndProjection) {
    const V seg[2] = {P(0, 0), P(2, 0)};
    V out;
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(seg, P(3, 1), &out), std::sqrt(2.0f)); // beyond the end
    EXPECT_EQ(out, P(2, 0));
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(seg, P(1, 3), nullptr), 3.0f);
    const V tiny[2] = {P(0, 0), P(0.0004f, 0)}; // treated as the point a
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(tiny, P(0.0004f, 1), &out), std::sqrt(0.0004f * 0.0004f + 1.0f));
    EXPECT_EQ(out, P(0, 0));

    V p = P(-1, 5, 7);
    EXPECT_FLOAT_EQ(ProjectOnSegment(seg, &p, 0, 0), -0.5f); // before the start: a is written
    EXPECT_EQ(p, P(0, 0, 0));
    p = P(3, 5, 7);
    EXPECT_FLOAT_EQ(ProjectOnSegment(seg, &p, 1, 0), 1.5f); // xy only: z stays
    EXPECT_EQ(p, P(2, 0, 7));
    // Sloped segment with the 2D flag: the horizontal length is advanced along the slope.
    const V slope[2] = {P(0, 0, 0), P(3, 0, 4)};
    p = P(1.5f, 2, 0);
    EXPECT_FLOAT_EQ(ProjectOnSegment(slope, &p, 0, 1), 0.5f);
    EXPECT_NEAR(p.x, 0.9f, 1e-6f);
    EXPECT_NEAR(p.z, 1.2f, 1e-6f);
    const V point[2] = {P(1, 1), P(1, 1)};
    p = P(5, 5, 5);
    EXPECT_EQ(ProjectOnSegment(point, &p, 1, 0), 0.0f);
    EXPECT_EQ(p, P(1, 1, 0)); // all four components, even with xyOnly
}

TEST(SegmentGeometry, SegmentDistanceUsesEndPoints) {
    const V a[2] = {P(0, 0), P(2, 0)};
    const V cross[2] = {P(1, -1), P(1, 3)}; // crossing: still the end point distance
    V pair[2];
    EXPECT_FLOAT_EQ(SegmentDistance(a, cross, pair), 1.0f);
    EXPECT_EQ(pair[0], P(1, 0));
    EXPECT_EQ(pair[1], P(1, -1));
    const V b[2] = {P(3, 5), P(3, 1)}; // b's end nearest: (A's end, closest on B)
    EXPECT_FLOAT_EQ(SegmentDistance(a, b, pair), std::sqrt(2.0f));
    EXPECT_EQ(pair[0], P(2, 0));
    EXPECT_EQ(pair[1], P(3, 1));
    const V c[2] = {P(-3, 2), P(5, 2)}; // a's ends against c: (a's end, closest on c)
    EXPECT_FLOAT_EQ(SegmentDistance(a, c, pair), 2.0f);
    EXPECT_EQ(pair[0], P(0, 0));
    EXPECT_EQ(pair[1], P(0, 2));
}

TEST(SegmentGeometry, PointOnSegment2DTable) {
    const struct { const char* name; V p; float a0x, a0y, a1x, a1y; int32_t ok; float t; } cases[] = {
        {"middle of a diagonal", P(1, 1), 0, 0, 2, 2, 1, 0.5f},
        {"off a diagonal", P(1, 1.01f), 0, 0, 2, 2, 0, 0.5f},
        {"outside the x range", P(2.01f, 2.01f), 0, 0, 2, 2, 0, -1.0f},
        {"within the range slack: clamped", P(2.0005f, 0), 0, 0, 2, 0, 1, 1.0f},
        {"vertical segment, x matches", P(0, 0.5f), 0, 0, 0, 2, 1, 0.25f},
        {"vertical segment, x off", P(0.001f, 0.5f), 0, 0, 0, 2, 0, -1.0f},
        {"horizontal, y off", P(1, 0.001f), 0, 0, 2, 0, 0, 0.5f},
        {"a point segment", P(1, 1), 1, 1, 1, 1, 1, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 99;
        EXPECT_EQ(PointOnSegment2D(c.p, c.a0x, c.a0y, c.a1x, c.a1y, &t), c.ok);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST(SegmentGeometry, IntersectSegments2DTable) {
    const struct { const char* name; V a0, a1, b0, b1; bool hit; float sA, sB; } cases[] = {
        {"shared start", P(0, 0), P(1, 0), P(0, 0), P(0, 1), true, 0, 0},
        {"shared ends", P(0, 0), P(1, 0), P(0, 1), P(1, 0), true, 1, 1},
        {"A's end is B's start", P(0, 0), P(1, 0), P(1, 0), P(1, 1), true, 1, 0},
        {"A's start is B's end", P(0, 0), P(1, 0), P(0, 1), P(0, 0.000001f), true, 0, 1},
        {"crossing", P(0, 0), P(1, 0), P(0.5f, -1), P(0.5f, 1), true, 0.5f, 0.5f},
        {"just beyond A's end: snapped", P(0, 0), P(1, 0), P(1.0005f, -1), P(1.0005f, 1), true, 1, 0.5f},
        {"beyond A's end", P(0, 0), P(1, 0), P(1.01f, -1), P(1.01f, 1), false, 1.01f, 0.5f},
        {"collinear overlap", P(0, 0), P(2, 0), P(1, 0), P(3, 0), true, 0.5f, 0.5f},
        {"parallel apart: the last computed parameters stay", P(0, 0), P(2, 0), P(0, 1), P(2, 1), false, 1, 1},
        {"B's start within 0.001 of A", P(0, 0), P(2, 0), P(1, 0.0009f), P(1, 2), true, 0.5f, 0},
        {"B's start 0.002 off A", P(0, 0), P(2, 0), P(1, 0.002f), P(1, 2), false, 0.5f, -0.001f},
        {"z is ignored", P(0, 0, 5), P(1, 0, -5), P(0.5f, -1, 9), P(0.5f, 1, 1), true, 0.5f, 0.5f},
        {"A of length 0: no crash, its parameter snaps to 0", P(1, 1), P(1, 1), P(0, 1), P(2, 1), false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float sA = 99, sB = 99;
        EXPECT_EQ(IntersectSegments2D(c.a0, c.a1, c.b0, c.b1, &sA, &sB), c.hit);
        EXPECT_NEAR(sA, c.sA, 1e-5f);
        EXPECT_NEAR(sB, c.sB, 1e-5f);
    }
}

class DumpFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() / ("segdump_" + std::to_string(::getpid()) + ".txt");
        std::filesystem::remove(path);
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string Read() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path path;
};

TEST_F(DumpFile, WritesHeaderAndClosedLoop) {
    PolygonBuffer triangle;
    triangle.PushBack(P(0, 0, 1));
    triangle.PushBack(P(2, 0, 1));
    triangle.PushBack(P(2, -1.5f, 0.25f));
    EXPECT_EQ(DumpPolygonLines(triangle, path.c_str(), "sector 4"), 0);
    PolygonBuffer one;
    one.PushBack(P(-1, 2, 3));
    EXPECT_EQ(DumpPolygonLines(one, path.c_str(), "single"), 0); // appended
    EXPECT_EQ(Read(), "sector 4\n"
                      "line 0.000000,0.000000,1.000000 2.000000,0.000000,1.000000\n"
                      "line 2.000000,0.000000,1.000000 2.000000,-1.500000,0.250000\n"
                      "line 2.000000,-1.500000,0.250000 0.000000,0.000000,1.000000\n"
                      "single\n"
                      "line -1.000000,2.000000,3.000000 -1.000000,2.000000,3.000000\n");
}

TEST_F(DumpFile, RefusesEmptyPolygonAndUnopenableFile) {
    PolygonBuffer empty;
    EXPECT_EQ(DumpPolygonLines(empty, path.c_str(), "nothing"), EOF);
    EXPECT_FALSE(std::filesystem::exists(path));
    PolygonBuffer one;
    one.PushBack(P(1, 1));
    const std::string missing = (path.parent_path() / "no_such_dir_for_dump" / "x.txt").string();
    EXPECT_EQ(DumpPolygonLines(one, missing.c_str(), "h"), EOF);
}

TEST(SegmentGeometry, PolygonBufferStartsInPlaceAndGrows) {
    PolygonBuffer buffer;
    EXPECT_EQ(buffer.GetControlWord(), 0x80000040u);
    const void* inPlace = buffer.GetData();
    for (int i = 0; i < 64; ++i)
        buffer.PushBack(P(static_cast<float>(i), 0));
    EXPECT_EQ(buffer.GetData(), inPlace);
    buffer.PushBack(P(64, 0));
    EXPECT_NE(buffer.GetData(), inPlace);
    EXPECT_TRUE(buffer.OwnsStorage());
    EXPECT_EQ(buffer.GetSize(), 65u);
    EXPECT_EQ(buffer[63], P(63, 0));
    EXPECT_EQ(buffer[64], P(64, 0));
}

} // namespace
