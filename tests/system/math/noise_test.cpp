#include "system/math/cubicsegment.h"
#include "system/math/noise.h"
#include "system/math/noisefractal.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using MathTesting::Bits;

class NoiseTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Noise::BuildTables(); }
};

TEST_F(NoiseTest, GoldenTables) {
    const uint8_t p[] = {20, 160, 215, 84, 123, 156, 42, 226};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Noise::Permutation(i), p[i]) << i;
    EXPECT_EQ(Noise::Permutation(255), 164);
    std::set<int> distinct;
    for (int i = 0; i < 256; ++i) {
        distinct.insert(Noise::Permutation(i));
        ASSERT_EQ(Noise::Permutation(i), Noise::Permutation(256 + i));
        ASSERT_EQ(Noise::Value(i), Noise::Value(256 + i));
        ASSERT_EQ(Noise::Gradient3(i)[2], Noise::Gradient3(256 + i)[2]);
        ASSERT_EQ(Noise::Gradient2(i)[1], Noise::Gradient2(256 + i)[1]);
        const float* g3 = Noise::Gradient3(i);
        ASSERT_NEAR(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2], 1.0f, 1e-6);
    }
    // The index is stored, not swapped: no permutation.
    EXPECT_EQ(distinct.size(), 191u);
    EXPECT_EQ(Bits(Noise::Value(0)), 0x3E89E720u);
    EXPECT_EQ(Bits(Noise::Value(255)), 0xBEE293C0u);
    EXPECT_EQ(Bits(Noise::Gradient2(0)[0]), 0xBF7E63ECu);
    EXPECT_EQ(Bits(Noise::Gradient2(0)[1]), 0x3DE54DC1u);
    EXPECT_EQ(Bits(Noise::Gradient3(0)[0]), 0xBD693B01u);
    EXPECT_EQ(Bits(Noise::Gradient3(0)[1]), 0x3F6160B1u);
    EXPECT_EQ(Bits(Noise::Gradient3(0)[2]), 0x3EF11154u);
    EXPECT_EQ(Bits(Noise::Gradient3(255)[2]), 0xBF6B2E88u);
    // Rebuilding gives the same tables.
    Noise::BuildTables();
    EXPECT_EQ(Noise::Permutation(3), 84);
    Noise::ReleaseTables();
}

TEST_F(NoiseTest, GoldenSamples) {
    // Values of a double-precision model of the same tables and algorithms.
    const struct { float x, y, z, perlin1, perlin2, perlin3, improved3, value1, value3; } cases[] = {
        {0.3f, 0.7f, 0.1f, 0.345899372f, -0.220238385f, 0.0663962275f, 0.492619637f, 0.449901139f, -0.560679682f},
        {12.25f, -3.5f, 7.75f, -0.220188566f, 0.211087133f, 0.0340565813f, 0.477684498f, -0.472624276f, -0.281334609f},
        {-100.1f, 55.5f, -0.25f, -0.00195438924f, -0.0572898173f, -0.0706583089f, 0.215247047f, 0.224921533f,
         0.415574952f},
        {1000.5f, 2000.25f, -3000.75f, 0.0869334936f, 0.0206441368f, 0.00227990384f, -0.315581799f, 0.260367125f,
         -0.00185317423f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        EXPECT_NEAR(Noise::Perlin1(c.x), c.perlin1, 2e-6);
        EXPECT_NEAR(Noise::Perlin2(c.x, c.y), c.perlin2, 2e-6);
        EXPECT_NEAR(Noise::Perlin3(c.x, c.y, c.z), c.perlin3, 2e-6);
        EXPECT_NEAR(Noise::Improved3(c.x, c.y, c.z), c.improved3, 2e-5);
        EXPECT_NEAR(Noise::Value1(c.x), c.value1, 2e-5);
        EXPECT_NEAR(Noise::Value3(c.x, c.y, c.z), c.value3, 2e-5);
        EXPECT_EQ(Noise::Perlin3(zefVector4::Set(c.x, c.y, c.z, 9.0f)), Noise::Perlin3(c.x, c.y, c.z));
        EXPECT_EQ(Noise::Improved3(zefVector3{c.x, c.y, c.z}), Noise::Improved3(c.x, c.y, c.z));
    }
    EXPECT_NEAR(Noise::FBm3(0.3f, 0.7f, 0.1f, 1.0f, 2.0f, 3.5f), -0.0147979975f, 2e-6);
}

// Bit patterns of a model that rounds every operation to float as the reference does.
TEST_F(NoiseTest, GoldenSampleBits) {
    const struct { float x, y, z; uint32_t perlin1, perlin2, perlin3, improved3; } cases[] = {
        {0.3f, 0.7f, 0.1f, 0x3EB119B9u, 0xBE61862Du, 0x3D87FABDu, 0x3EFC38A4u},
        {12.25f, -3.5f, 7.75f, 0xBE61791Cu, 0x3E582739u, 0x3D0B7EE8u, 0x3EF49310u},
        {-100.1f, 55.5f, -0.25f, 0xBB001500u, 0xBD6AA8C0u, 0xBD90B54Du, 0x3E5C69C4u},
        {1000.5f, 2000.25f, -3000.75f, 0x3DB20A30u, 0x3CA91DE4u, 0x3B156A88u, 0xBEA193F0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        EXPECT_EQ(Bits(Noise::Perlin1(c.x)), c.perlin1);
        EXPECT_EQ(Bits(Noise::Perlin2(c.x, c.y)), c.perlin2);
        EXPECT_EQ(Bits(Noise::Perlin3(c.x, c.y, c.z)), c.perlin3);
        EXPECT_EQ(Bits(Noise::Improved3(c.x, c.y, c.z)), c.improved3);
    }
}

TEST_F(NoiseTest, ZeroAtLatticePoints) {
    for (int x = -20; x <= 20; x += 3)
        for (int y = -7; y <= 7; y += 7) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            ASSERT_EQ(Noise::Perlin1(fx), 0.0f);
            ASSERT_EQ(Noise::Perlin2(fx, fy), 0.0f);
            ASSERT_EQ(Noise::Perlin3(fx, fy, 5.0f), 0.0f);
            ASSERT_EQ(Noise::Improved3(fx, fy, -2.0f), 0.0f);
            ASSERT_EQ(Noise::Improved2(fx, fy), 0.0f);
            ASSERT_EQ(Noise::Improved1(fx), 0.0f);
            // Value noise passes through the lattice values.
            ASSERT_FLOAT_EQ(Noise::Value1(fx), Noise::LatticeValue1(x));
            ASSERT_FLOAT_EQ(Noise::Value2(fx, fy), Noise::LatticeValue2(x, y));
            ASSERT_FLOAT_EQ(Noise::Value3(fx, fy, 3.0f), Noise::LatticeValue3(x, y, 3));
        }
}

// Values just either side of a cell border agree, including negative coordinates
// down to the reference noise's offset.
TEST_F(NoiseTest, ContinuousAcrossCellBorders) {
    const float borders[] = {1.0f, 17.0f, 255.0f, 256.0f, -1.0f, -37.0f, -256.0f, -4000.0f};
    for (float k : borders) {
        SCOPED_TRACE(k);
        const float lo = k - 1e-4f, hi = k + 1e-4f;
        const float o = 0.37f;
        EXPECT_NEAR(Noise::Perlin1(lo), Noise::Perlin1(hi), 1e-3);
        EXPECT_NEAR(Noise::Perlin2(lo, o), Noise::Perlin2(hi, o), 1e-3);
        EXPECT_NEAR(Noise::Perlin3(o, lo, o), Noise::Perlin3(o, hi, o), 1e-3);
        EXPECT_NEAR(Noise::Perlin3(o, o, lo), Noise::Perlin3(o, o, hi), 1e-3);
        EXPECT_NEAR(Noise::Improved1(lo), Noise::Improved1(hi), 1e-3);
        EXPECT_NEAR(Noise::Improved2(o, lo), Noise::Improved2(o, hi), 1e-3);
        EXPECT_NEAR(Noise::Improved3(lo, o, o), Noise::Improved3(hi, o, o), 1e-3);
        EXPECT_NEAR(Noise::Value1(lo), Noise::Value1(hi), 1e-3);
        EXPECT_NEAR(Noise::Value2(o, lo), Noise::Value2(o, hi), 1e-3);
        EXPECT_NEAR(Noise::Value3(o, o, lo), Noise::Value3(o, o, hi), 1e-3);
    }
}

TEST_F(NoiseTest, HugeAndNaNCoordinatesStayDefined) {
    for (float v : {3e9f, -3e9f, 1e30f, NAN, INFINITY}) {
        SCOPED_TRACE(v);
        // Any value will do; the calls must neither trap nor read outside the tables.
        (void)Noise::Perlin3(v, 0.5f, v);
        (void)Noise::Improved3(v, 0.5f, v);
        (void)Noise::Value3(v, 0.5f, v);
        (void)Noise::Perlin1(v);
        (void)Noise::Improved1(v);
        (void)Noise::Value1(v);
    }
}

TEST(CubicSegment, CatmullRom) {
    const CubicSegment s(1.0f, 2.0f, 4.0f, 8.0f);
    float v, d;
    s.Evaluate(0.0f, &v, &d);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(d, 1.5f); // (c - a) / 2
    s.Evaluate(1.0f, &v, &d);
    EXPECT_FLOAT_EQ(v, 4.0f);
    EXPECT_FLOAT_EQ(d, 3.0f); // (d - b) / 2
    s.Evaluate(0.5f, &v, nullptr);
    s.Evaluate(0.5f, nullptr, &d);
    EXPECT_FLOAT_EQ(v, 2.8125f);
}

TEST(NoiseGrad, HashBits) {
    const struct { int h; float want; } cases[] = {
        {0, 1 + 2}, {1, -1 + 2}, {2, 1 - 2}, {3, -1 - 2}, {4, 1 + 3}, {8, 2 + 3}, {12, 2 + 1}, {13, -2 + 3},
        {14, 2 - 1}, {15, -2 - 3}, {16 + 4, 1 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_EQ(Noise::Grad3(c.h, 1.0f, 2.0f, 3.0f), c.want);
    }
    EXPECT_EQ(Noise::Grad2(3, 1.0f, 2.0f), -3.0f);
    EXPECT_EQ(Noise::Grad1(1, 1.5f), -1.5f);
    EXPECT_EQ(Noise::Fade(0.5f), 0.5f);
    EXPECT_EQ(Noise::Lerp(0.25f, 2.0f, 6.0f), 3.0f);
}

TEST_F(NoiseTest, FractalRecords) {
    NoiseFractal f(1.0f, 2.0f, 3.0004f);
    EXPECT_EQ(f.GetOctaveCount(), 3);
    EXPECT_EQ(f.GetWeight(0), 1.0f);
    EXPECT_EQ(f.GetWeight(3), 0.125f);
    const NoiseFractal three(1.0f, 2.0f, 3.0f);
    // 3.0004 adds no fractional term.
    EXPECT_EQ(f.FBm(0.3f, 0.7f, 0.1f), three.FBm(0.3f, 0.7f, 0.1f));
    // 3.5 adds half of the fourth octave.
    const NoiseFractal half(1.0f, 2.0f, 3.5f);
    const float fourth = Noise::Perlin3(0.3f * 8, 0.7f * 8, 0.1f * 8) * 0.125f;
    EXPECT_NEAR(half.FBm(0.3f, 0.7f, 0.1f), three.FBm(0.3f, 0.7f, 0.1f) + 0.5f * fourth, 1e-6);
    EXPECT_NEAR(half.FBm(0.3f, 0.7f, 0.1f), Noise::FBm3(0.3f, 0.7f, 0.1f, 1.0f, 2.0f, 3.5f), 1e-6);
    EXPECT_NEAR(half.FBm(0.3f, 0.7f), Noise::FBm2(0.3f, 0.7f, 1.0f, 2.0f, 3.5f), 1e-6);
    EXPECT_NEAR(half.FBm(0.3f), Noise::FBm1(0.3f, 1.0f, 2.0f, 3.5f), 1e-6);

    // Ridged with gain 0: only the first octave's (offset - |noise|)².
    const NoiseFractal ridged(1.0f, 2.0f, 5.0f, 1.0f, 0.0f);
    const float n0 = Noise::Perlin3(0.3f, 0.7f, 0.1f);
    EXPECT_EQ(ridged.RidgedMultifractal(0.3f, 0.7f, 0.1f), (1.0f - std::fabs(n0)) * (1.0f - std::fabs(n0)));
    const float n2 = Noise::Perlin2(0.3f, 0.7f);
    EXPECT_EQ(ridged.RidgedMultifractal(0.3f, 0.7f), (1.0f - std::fabs(n2)) * (1.0f - std::fabs(n2)));

    // One octave of the terrain forms is the first term alone.
    const NoiseFractal one(0.5f, 2.0f, 1.0f, 0.7f);
    EXPECT_EQ(one.HeteroTerrain(0.3f, 0.7f, 0.1f), 0.7f + n0);
    EXPECT_EQ(one.HybridMultifractal(0.3f, 0.7f, 0.1f), (n0 + 0.7f) * 1.0f);
    EXPECT_EQ(one.HeteroTerrain(0.3f, 0.7f), 0.7f + n2);
    EXPECT_EQ(one.HybridMultifractal(0.3f, 0.7f), n2 + 0.7f);
    EXPECT_TRUE(std::isfinite(NoiseFractal(0.8f, 2.1f, 6.3f, 0.7f).HybridMultifractal(1.5f, 2.5f, 3.5f)));
    EXPECT_TRUE(std::isfinite(NoiseFractal(0.8f, 2.1f, 6.3f, 0.7f).HeteroTerrain(1.5f, 2.5f, 3.5f)));
}

TEST_F(NoiseTest, FractalOctaveClamping) {
    NoiseFractal many(1.0f, 2.0f, 100.0f);
    EXPECT_EQ(many.GetOctaveCount(), NoiseFractal::kMaxOctaves);
    EXPECT_EQ(many.GetWeight(31), std::pow(2.0f, -31.0f));
    EXPECT_TRUE(std::isfinite(many.FBm(0.3f, 0.7f, 0.1f)));
    // The clamped record sums 31 octaves and no fractional part.
    const float sum31 = Noise::FBm3(0.3f, 0.7f, 0.1f, 1.0f, 2.0f, 31.0f);
    EXPECT_NEAR(many.FBm(0.3f, 0.7f, 0.1f), sum31, 1e-6);

    NoiseFractal f(1.0f, 2.0f, 2.0f);
    const float w1 = f.GetWeight(1);
    f.SetOctaves(-1.0f); // leaves the weights as they are
    EXPECT_EQ(f.GetOctaveCount(), -1);
    EXPECT_EQ(f.GetWeight(1), w1);
    EXPECT_EQ(f.FBm(0.3f, 0.7f, 0.1f), 0.0f);
    f.SetOctaves(-1.5f);
    EXPECT_EQ(f.FBm(0.3f, 0.7f, 0.1f), 0.0f);
    f.SetOctaves(-7.0f);
    EXPECT_EQ(f.GetOctaveCount(), 0);
    EXPECT_EQ(f.FBm(0.3f, 0.7f, 0.1f), 0.0f);
    f.SetOctaves(NAN);
    EXPECT_EQ(f.GetOctaveCount(), 0);
    f.SetOctaves(1e20f);
    EXPECT_EQ(f.GetOctaveCount(), NoiseFractal::kMaxOctaves);
    f.SetOctaves(2.0f);
    f.SetH(0.5f);
    EXPECT_FLOAT_EQ(f.GetWeight(2), 0.5f);
    f.SetLacunarity(4.0f);
    EXPECT_FLOAT_EQ(f.GetWeight(1), 0.5f);
}

} // namespace
