#include "vesk/render/fixedgeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Vesk;

constexpr double kPi = 3.14159265358979323846;

SRect Empty() {
    SRect r;
    SRect::SetEmpty(&r);
    return r;
}

bool Same(const SRect& a, const SRect& b) {
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST(FixedGeometry, TablesMatchTheirDefinitions) {
    for (int i = 0; i < kSineTableSize; ++i)
        ASSERT_EQ(kSineTable[i], static_cast<uint32_t>(std::llround(std::sin(i / 4.0 * kPi / 180) * 2147483648.0)))
            << i;
    EXPECT_EQ(kSineTable[360], 0x80000000u);
    for (int i = 0; i <= 64; ++i)
        ASSERT_EQ(kHypotTable[i], static_cast<uint32_t>(std::llround(std::sqrt(1 + (i / 64.0) * (i / 64.0)) * 1048576.0)))
            << i;
    EXPECT_EQ(kHypotTable[65], kHypotTable[64]);
}

TEST(FixedGeometry, TrigonometryAgainstDoubles) {
    for (int32_t deg4 = -1440; deg4 <= 1440; deg4 += 7) {
        const double degrees = deg4 / 4.0 + 0.3;
        const int32_t angle = static_cast<int32_t>(std::lround(degrees * 65536));
        const double radians = angle / 65536.0 * kPi / 180;
        ASSERT_NEAR(FixedSin(angle, 16, 16) / 65536.0, std::sin(radians), 2e-5) << degrees;
        ASSERT_NEAR(FixedCos(angle, 16, 16) / 65536.0, std::cos(radians), 2e-5) << degrees;
        ASSERT_NEAR(FixedSin(angle, 16, 30) / 1073741824.0, std::sin(radians), 2e-6) << degrees;
    }
    EXPECT_EQ(FixedSin(90 << 16, 16, 16), 65536);
    EXPECT_EQ(FixedSin(-90 << 16, 16, 16), -65536);
    EXPECT_EQ(FixedCos(180 << 16, 16, 16), -65536);
    EXPECT_EQ(FixedTan(0), 0);
    EXPECT_EQ(FixedTan(90 << 16), INT32_MAX);
    EXPECT_EQ(FixedTan(-90 << 16), INT32_MIN);
    EXPECT_NEAR(FixedTan(45 << 16) / 65536.0, 1.0, 1e-4);

    EXPECT_EQ(FixedAtan2(1, 1), 45 << 16);
    EXPECT_EQ(FixedAtan2(0, -1), 180 << 16);
    EXPECT_EQ(FixedAtan2(0, 0), 0);
    const int32_t points[][2] = {{3, 4}, {-7, 2}, {100, -1}, {-5, -5000}, {65536, 1}, {INT32_MIN, 3}, {1, INT32_MIN}};
    for (const auto& p : points) {
        const double want = std::atan2(double(p[0]), double(p[1])) * 180 / kPi;
        // The five-term series is within 0.2 degrees.
        EXPECT_NEAR(FixedAtan2(p[0], p[1]) / 65536.0, want, 0.25) << p[0] << "," << p[1];
    }
}

TEST(FixedGeometry, HypotAndSquareRoot) {
    EXPECT_NEAR(FixedHypot(3 * 65536, 4 * 65536), 5 * 65536, 8);
    EXPECT_EQ(FixedHypot(0, 0), 0);
    EXPECT_EQ(FixedHypot(-7, 0), 7);
    const int32_t cases[][2] = {{1000, 1}, {-20000, 20000}, {123456, 654321}, {1 << 20, -(1 << 19)}};
    for (const auto& c : cases) {
        const double want = std::hypot(double(c[0]), double(c[1]));
        EXPECT_NEAR(FixedHypot(c[0], c[1]), want, want * 2e-5 + 1) << c[0] << "," << c[1];
    }
    EXPECT_EQ(FixedSqrt(0), 0);
    EXPECT_EQ(FixedSqrt(-5), 0);
    EXPECT_NEAR(FixedSqrt(4 << 16), 2 << 16, 1);
    EXPECT_NEAR(FixedSqrt(2 << 16) / 65536.0, std::sqrt(2.0), 1e-4);
}

TEST(FixedGeometry, CheckedArithmetic) {
    Fixed16 r = 0;
    EXPECT_TRUE(FixedMulChecked(0x7FFFFFFF, 2 << 16, &r));
    EXPECT_EQ(r, INT32_MAX);
    EXPECT_TRUE(FixedMulChecked(0x7FFFFFFF, -(2 << 16), &r));
    EXPECT_EQ(r, INT32_MIN);
    EXPECT_FALSE(FixedMulChecked(3 << 16, 1 << 15, &r));
    EXPECT_EQ(r, 98304);
    int32_t s = 0;
    EXPECT_TRUE(AddChecked(INT32_MAX, 1, &s));
    EXPECT_EQ(s, INT32_MAX);
    EXPECT_TRUE(AddChecked(INT32_MIN, -1, &s));
    EXPECT_EQ(s, INT32_MIN);
    EXPECT_FALSE(AddChecked(5, -7, &s));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(ShiftSigned(3, 4), 48);
    EXPECT_EQ(ShiftSigned(-48, -4), -3);
    SPoint p{INT32_MAX, 0};
    EXPECT_TRUE(TransformPointChecked(MatrixScale(2 << 16, 1 << 16), &p));
    SPoint q{10, 20};
    EXPECT_FALSE(TransformPointChecked(MatrixTranslate(1, 2), &q));
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 22);
}

TEST(FixedGeometry, Rectangles) {
    const SRect a{0, 100, 0, 50};
    const SRect touching{100, 200, 10, 20};
    EXPECT_TRUE(Same(RectIntersect(a, touching), SRect{100, 100, 10, 20})) << "a shared edge is not empty";
    EXPECT_TRUE(SRect::IsEmpty(&(const SRect&)RectIntersect(a, SRect{101, 200, 0, 5})));
    EXPECT_TRUE(Same(RectUnion(Empty(), a), a));
    EXPECT_TRUE(Same(RectUnion(a, Empty()), a));
    EXPECT_TRUE(Same(RectUnion(a, touching), SRect{0, 200, 0, 50}));
    EXPECT_TRUE(RectsOverlap(a, touching));
    EXPECT_FALSE(RectsOverlap(Empty(), a));
    EXPECT_TRUE(RectContains(a, SPoint{100, 50}));
    EXPECT_FALSE(RectContains(a, SPoint{101, 50}));
    EXPECT_TRUE(RectsEqualWithin(Empty(), Empty(), 0));
    EXPECT_FALSE(RectsEqualWithin(Empty(), a, 1000));
    EXPECT_TRUE(RectsEqualWithin(a, SRect{2, 98, -2, 52}, 2));
    EXPECT_FALSE(RectsEqualWithin(a, SRect{3, 98, -2, 52}, 2));

    SRect r = a;
    RectInset(&r, 30);
    EXPECT_TRUE(SRect::IsEmpty(&r)) << "inset past the middle inverts it";
    r = a;
    RectOutset(&r, 5);
    EXPECT_TRUE(Same(r, SRect{-5, 105, -5, 55}));
    r = Empty();
    RectExtend(&r, SPoint{7, -3});
    EXPECT_TRUE(Same(r, SRect{7, 7, -3, -3}));
    RectExtend(&r, SPoint{-1, 4});
    EXPECT_TRUE(Same(r, SRect{-1, 7, -3, 4}));
    r = Empty();
    RectOffset(&r, 5, 5);
    EXPECT_TRUE(SRect::IsEmpty(&r));
    EXPECT_TRUE(Same(RectFromPoints(5, 9, -5, 2), SRect{-5, 5, 2, 9}));
    RectSetWidest(&r);
    EXPECT_TRUE(Same(r, SRect{-0x400000, 0x3FFFFF, -0x400000, 0x3FFFFF}));

    const SPoint anchors[] = {{0, 50}, {100, 50}, {100, 0}, {0, 0}, {50, 50}, {100, 25}, {50, 0}, {0, 25}, {50, 25}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(RectAnchor(a, i).x, anchors[i].x) << i;
        EXPECT_EQ(RectAnchor(a, i).y, anchors[i].y) << i;
    }
    EXPECT_NEAR(RectDiagonal(SRect{0, 30, 0, 40}), 50, 1);
}

TEST(FixedGeometry, Matrices) {
    SMatrix out;
    MatrixInvert(SMatrix{0, 0, 0, 1 << 16, 5, 5}, &out);
    EXPECT_TRUE(MatricesEqualWithin(out, SMatrix{0, 0, 0, 0, 0, 0}, 0)) << "a = 0 without rotation";
    MatrixInvert(SMatrix{1 << 16, 1 << 16, 1 << 16, 1 << 16, 5, 5}, &out);
    EXPECT_TRUE(MatricesEqualWithin(out, SMatrix::Identity(), 0)) << "zero determinant";

    const SMatrix cases[] = {
        MatrixTranslate(100, -40),
        MatrixScale(3 << 16, 1 << 15),
        MatrixRotateAbout(30 << 16, 200, 100),
        SMatrix{70000, 12000, -9000, 50000, 1234, -567},
    };
    for (const SMatrix& m : cases) {
        SMatrix inv;
        MatrixInvert(m, &inv);
        const SMatrix both = MatrixConcat(m, inv);
        EXPECT_TRUE(MatricesEqualWithin(both, SMatrix::Identity(), 8)) << m.a << " " << m.b;
        const SPoint p{321, -654};
        const SPoint back = TransformPoint(inv, TransformPoint(m, p));
        EXPECT_NEAR(back.x, p.x, 2);
        EXPECT_NEAR(back.y, p.y, 2);
    }

    const SMatrix rot = MatrixRotate(90 << 16);
    const SPoint p = TransformPoint(rot, SPoint{100, 0});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 100);
    const SMatrix about = MatrixRotateAbout(90 << 16, 10, 10);
    const SPoint fixedPoint = TransformPoint(about, SPoint{10, 10});
    EXPECT_EQ(fixedPoint.x, 10);
    EXPECT_EQ(fixedPoint.y, 10);

    const SRect box = TransformRect(MatrixRotate(90 << 16), SRect{0, 100, 0, 50});
    EXPECT_TRUE(Same(box, SRect{-50, 0, 0, 100}));
    EXPECT_TRUE(SRect::IsEmpty(&(const SRect&)TransformRect(rot, Empty())));

    const SMatrix fit = MatrixRectToRect(SRect{0, 200, 0, 100}, SRect{10, 110, 20, 220});
    EXPECT_EQ(fit.a, 1 << 15);
    EXPECT_EQ(fit.d, 2 << 16);
    EXPECT_EQ(TransformPoint(fit, SPoint{0, 100}).x, 10);
    EXPECT_EQ(TransformPoint(fit, SPoint{0, 100}).y, 220);

    Fixed16 sx, sy, angle;
    MatrixDecompose(MatrixConcat(MatrixScale(2 << 16, 3 << 16), MatrixRotate(30 << 16)), &sx, &sy, &angle);
    EXPECT_NEAR(sx / 65536.0, 2.0, 1e-3);
    EXPECT_NEAR(sy / 65536.0, 3.0, 1e-3);
    EXPECT_NEAR(angle / 65536.0, 30.0, 0.25);

    EXPECT_EQ(MatrixLineScale(MatrixScale(2 << 16, 2 << 16), 20), 40);
    EXPECT_EQ(MatrixLineScale(SMatrix::Identity(), -3), -3);
    EXPECT_EQ(MatrixLineScale(MatrixScale(0, 0), 20), 1);
    EXPECT_TRUE(MatrixIsAxisAligned(SMatrix{1 << 16, 16, -16, 1 << 16, 0, 0}));
    EXPECT_FALSE(MatrixIsAxisAligned(SMatrix{1 << 16, 17, 0, 1 << 16, 0, 0}));
    EXPECT_TRUE(MatrixLinearEqual(MatrixTranslate(1, 2), SMatrix::Identity()));
}

TEST(FixedGeometry, Points) {
    EXPECT_EQ(ApproxLength(SPoint{30, -40}), 55);
    EXPECT_EQ(ApproxDistance(SPoint{0, 0}, SPoint{10, 0}), 10);
    EXPECT_NEAR(Distance(SPoint{0, 0}, SPoint{300, 400}), 500, 1);
    const SPoint n = NormalizeTo(SPoint{300, 400}, 50);
    EXPECT_NEAR(n.x, 30, 1);
    EXPECT_NEAR(n.y, 40, 1);
    const SPoint lerp = PointLerp(SPoint{100, 0}, SPoint{0, 100}, 1 << 15);
    EXPECT_EQ(lerp.x, 50);
    EXPECT_EQ(lerp.y, 50);
    const SPoint origin{5, 5};
    const SPoint polar = PointFromPolar(100, 90 << 16, &origin);
    EXPECT_EQ(polar.x, 5);
    EXPECT_EQ(polar.y, 105);
    EXPECT_NEAR(PointAngle(polar, &origin) / 65536.0, 90.0, 1e-3);
    EXPECT_EQ(PointScale(SPoint{10, -10}, 3 << 16).y, -30);
}

} // namespace
