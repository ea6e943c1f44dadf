#include "system/curves/splinecurve.h"

#include "curvevectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

void ExpectNearXyzw(const zefVector4& a, const zefVector4& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Points on the x axis at x = 0, 10, 20 ... with the given times.
void BuildLine(SplineCurve* curve, std::initializer_list<float> times) {
    curve->Clear();
    float x = 0.0f;
    for (size_t i = 0; i < times.size(); ++i, x += 10.0f)
        curve->AddPoint(V(x, 0.0f, 0.0f));
    curve->ComputeTangents();
    uint32_t i = 0;
    for (float t : times)
        curve->GetPointTimes()[i++] = t;
}

} // namespace

TEST(SplineCurve, AddPointGivesConsecutiveTimesAndClearKeepsFactor) {
    SplineCurve curve;
    curve.SetTangentFactor(0.5f);
    curve.SetLength(7.0f);
    for (int i = 0; i < 3; ++i)
        curve.AddPoint(V(float(i), 0.0f, 0.0f));
    ASSERT_EQ(curve.GetPointCount(), 3u);
    ASSERT_EQ(curve.GetPointTimes().GetSize(), 3u);
    EXPECT_EQ(curve.GetPointTimes()[0], 0.0f);
    EXPECT_EQ(curve.GetPointTimes()[2], 2.0f);
    EXPECT_FALSE(curve.GetPoint(1).IsIncomingTangentSet());
    curve.Clear();
    EXPECT_EQ(curve.GetPointCount(), 0u);
    EXPECT_EQ(curve.GetPointTimes().GetSize(), 0u);
    EXPECT_EQ(curve.GetLength(), 1.0f);
    EXPECT_EQ(curve.GetTangentFactor(), 0.5f);
}

TEST(SplineCurve, TangentsOfOpenClosedAndLockedPoints) {
    SplineCurve open;
    open.AddPoint(V(0, 0, 0));
    open.AddPoint(V(4, 2, 0));
    open.ComputeTangents();
    ExpectNearXyzw(open.GetPoint(0).m_outgoingTangent, V(1.4f, 0.7f, 0));
    ExpectNearXyzw(open.GetPoint(1).m_incomingTangent, V(1.4f, 0.7f, 0));
    // A straight segment: every sample lies on the line y = x / 2.
    for (float t : {0.1f, 0.5f, 0.9f}) {
        const zefVector4 p = open.EvaluateSegment(t, 0, 1);
        EXPECT_NEAR(p.y, p.x * 0.5f, 1e-5f);
    }

    SplineCurve loop;
    for (const zefVector4& p : {V(0, 0, 0), V(10, 0, 0), V(10, 10, 0), V(0, 10, 0), V(0.0005f, 0, 0)})
        loop.AddPoint(p);
    loop.ComputeTangents();
    ExpectNearXyzw(loop.GetPoint(0).m_outgoingTangent, loop.GetPoint(4).m_incomingTangent);
    ExpectNearXyzw(loop.GetPoint(0).m_outgoingTangent, V(3.5f, -3.5f, 0), 1e-3f);

    SplineCurve locked;
    for (const zefVector4& p : {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)})
        locked.AddPoint(p);
    locked.GetPoint(1).SetOutgoingTangent(V(0, 5, 0));
    locked.Prepare(PREPARECURVE_COMPUTE_NEW_TIMES);
    ExpectNearXyzw(locked.GetPoint(1).m_outgoingTangent, V(0, 5, 0));
    ExpectNearXyzw(locked.GetPoint(1).m_incomingTangent, V(0.7f, 0, 0));
    locked.GetPoint(1).SetIncomingTangent(V(0, 0, 9));
    locked.GetPoint(1).SetOutgoingTangentSet(false);
    locked.ComputeTangents();
    ExpectNearXyzw(locked.GetPoint(1).m_incomingTangent, V(0, 0, 9));
    ExpectNearXyzw(locked.GetPoint(1).m_outgoingTangent, V(0.7f, 0, 0));
}

TEST(SplineCurve, TimesFromLengthsAndRelativeTimes) {
    SplineCurve curve;
    curve.SetLength(31.0f);
    for (int i = 0; i < 4; ++i)
        curve.AddPoint(V(float(i) * 3.0f, 0.0f, 0.0f));
    curve.Prepare(PREPARECURVE_COMPUTE_NEW_TIMES);
    const SmallArray<float>& t = curve.GetPointTimes();
    EXPECT_NEAR(t[1], 31.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(t[2] - t[1], t[1] - t[0], 1e-3f);
    EXPECT_EQ(t[3], 31.0f);

    SplineCurve single;
    single.SetLength(5.0f);
    single.AddPoint(V(1, 1, 1));
    single.Prepare(PREPARECURVE_COMPUTE_NEW_TIMES);
    EXPECT_EQ(single.GetPointTimes()[0], 5.0f);

    struct Case {
        float length;
        float expected[3];
    };
    const Case cases[] = {{4.0f, {0.0f, 2.0f, 4.0f}}, {2.0005f, {0.0f, 1.0f, 2.0f}}, {1.0f, {0.0f, 0.5f, 1.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SplineCurve r;
        for (int i = 0; i < 3; ++i)
            r.AddPoint(V(float(i), 0, 0));
        r.SetLength(c.length);
        r.Prepare(PREPARECURVE_KEEP_RELATIVE_TIMES);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(r.GetPointTimes()[i], c.expected[i]);
    }
}

// Segment search and evaluation over the times (0, 1, 1, 2, 4), with every kind of hint.
TEST(SplineCurve, FindSegmentAndEvaluateWithHints) {
    SplineCurve curve;
    BuildLine(&curve, {0.0f, 1.0f, 1.0f, 2.0f, 4.0f});
    struct Case {
        const char* name;
        float time;
        int32_t hint;
        uint32_t from, to;
        float x; // evaluated position on the line
    };
    const Case cases[] = {
        {"no hint, before the first", -1.0f, -1, 0, 0, 0.0f},
        {"no hint, at the first", 0.0f, -1, 0, 1, 0.0f},
        {"no hint, repeated time lands on the later point", 1.0f, -1, 2, 3, 20.0f},
        {"no hint, inside the last segment", 3.0f, -1, 3, 4, -1.0f},
        {"no hint, at the end", 4.0f, -1, 4, 4, 40.0f},
        {"no hint, after the end", 9.0f, -1, 4, 4, 40.0f},
        {"valid hint at the segment", 1.5f, 2, 2, 3, -1.0f},
        {"valid hint behind the segment scans forward", 3.0f, 0, 3, 4, -1.0f},
        {"valid hint, past the end", 9.0f, 1, 4, 4, 40.0f},
        {"stale hint ahead of the time falls back", 0.5f, 3, 0, 1, -1.0f},
        {"hint at the count is treated as none", 1.5f, 5, 2, 3, -1.0f},
        {"hint far out of range", 0.5f, 1000000, 0, 1, -1.0f},
        {"negative hint other than -1", 0.5f, -7, 0, 1, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t hint = c.hint;
        uint32_t from = 99, to = 99;
        curve.FindSegment(c.time, &hint, &from, &to);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(hint, int32_t(c.from));

        hint = c.hint;
        zefVector4 out = V(-5, -5, -5);
        curve.Evaluate(c.time, &out, &hint);
        EXPECT_EQ(hint, int32_t(c.from));
        if (c.x >= 0.0f) {
            EXPECT_FLOAT_EQ(out.x, c.x);
        }
        EXPECT_GE(out.x, float(c.from) * 10.0f - 1e-4f);
        EXPECT_LE(out.x, float(c.to) * 10.0f + 1e-4f);
        EXPECT_EQ(out.y, 0.0f);
    }
}

TEST(SplineCurve, EmptyCurveEvaluatesToNothing) {
    SplineCurve curve;
    zefVector4 out = V(4, 5, 6);
    int32_t hint = 3;
    curve.Evaluate(1.0f, &out, &hint);
    ExpectNearXyzw(out, V(4, 5, 6));
    uint32_t from = 9, to = 9;
    curve.FindSegment(1.0f, &hint, &from, &to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);
    EXPECT_EQ(hint, -1);
}

TEST(SplineCurve, CarriedHintFollowsTheSearchAndCloneCopiesEverything) {
    SplineCurve curve;
    for (int i = 0; i < 12; ++i)
        curve.AddPoint(V(float(i % 3), float(i), 0));
    curve.SetLength(11.0f);
    curve.Prepare(PREPARECURVE_KEEP_RELATIVE_TIMES);
    int32_t carried = -1;
    for (float t = -0.5f; t < 12.0f; t += 0.25f) {
        zefVector4 a, b;
        int32_t none = -1;
        curve.Evaluate(t, &a, &carried);
        curve.Evaluate(t, &b, &none);
        ASSERT_EQ(carried, none) << t;
        ExpectNearXyzw(a, b, 0.0f);
    }

    SplineCurve copy;
    curve.SetCurveFlag(true);
    curve.GetPoint(3).SetIncomingTangent(V(1, 2, 3));
    ASSERT_EQ(curve.Clone(&copy), &copy);
    ASSERT_EQ(copy.GetPointCount(), 12u);
    EXPECT_TRUE(copy.GetCurveFlag());
    EXPECT_TRUE(copy.GetPoint(3).IsIncomingTangentSet());
    EXPECT_EQ(copy.GetLength(), 11.0f);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(copy.GetPointTimes()[i], curve.GetPointTimes()[i]);
}
