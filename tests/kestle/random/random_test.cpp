#include "kestle/random/randomsource.h"
#include "kestle/random/subtractiverandom.h"
#include "kestle/random/xorshiftrandom.h"
#include "kestle/random/zigguratrandom.h"
#include "kestle/thread/criticalsection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(SubtractiveRandom, GoldenSequences) {
    const struct { int32_t seed; int32_t values[6]; } cases[] = {
        {1, {298227348, 715119168, 33021107, 874393600, 534194424, 631586247}},
        {-1, {298227348, 715119168, 33021107, 874393600, 534194424, 631586247}},
        {84, {735417682, 260279463, 482142814, 330523319, 479954982, 773914191}},
        {42, {634670766, 791644133, 941623396, 894891413, 435112290, 846471135}},
        // |INT_MIN| taken in 64 bits: mj = 985680250, as the wrapped form gave.
        {INT_MIN, {629095554, 170237823, 435706070, 760544271, 820741846, 600300943}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Kestle::SubtractiveRandom r(c.seed);
        for (int32_t v : c.values)
            EXPECT_EQ(r.NextRaw(), v);
    }
    Kestle::SubtractiveRandom positive(84);
    EXPECT_EQ(positive.GetStoredSeed(), -84);
    // Reseeding restarts the sequence; float draws are the raw ones scaled.
    positive.Seed(84);
    EXPECT_EQ(positive.NextFloat(), static_cast<float>(735417682.0 * static_cast<double>(1e-9f)));
    EXPECT_EQ(positive.Range(10.0f, 20.0f), 10.0f + 10.0f * static_cast<float>(260279463.0 * static_cast<double>(1e-9f)));
}

TEST(SubtractiveRandom, DrawsStayInRange) {
    Kestle::SubtractiveRandom r(0);
    for (int n = 0; n < 100000; ++n) {
        const int32_t v = r.NextRaw();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, Kestle::SubtractiveRandom::kBig);
    }
    for (int n = 0; n < 10000; ++n) {
        const float f = r.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The largest raw value rounds to 1.0f when scaled; the draw stays below 1.
    EXPECT_EQ(static_cast<float>(999999999.0 * static_cast<double>(1e-9f)), 1.0f);
}

// One locked generator shared by several threads hands out each value once.
TEST(SubtractiveRandom, SharedAcrossThreads) {
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        Kestle::SubtractiveRandom shared(42), reference(42);
        constexpr int kPerThread = 2000;
        std::vector<std::vector<int32_t>> drawn(threads);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&shared, &drawn, t] {
                for (int n = 0; n < kPerThread; ++n)
                    drawn[t].push_back(shared.NextRaw());
            });
        for (auto& th : pool)
            th.join();
        std::multiset<int32_t> got, want;
        for (const auto& d : drawn)
            got.insert(d.begin(), d.end());
        for (int n = 0; n < threads * kPerThread; ++n)
            want.insert(reference.NextRaw());
        EXPECT_EQ(got, want);
    }
}

TEST(XorShiftRandom, GoldenSequenceAndUniformRange) {
    Kestle::XorShiftRandom r;
    r.jsr ^= 0x1234u;
    const uint32_t want[] = {0xF2A3CDDFu, 0xAFDC89F4u, 0x6E510465u, 0x61676032u, 0x77C18E69u};
    for (uint32_t v : want)
        EXPECT_EQ(r.Next(), v);
    Kestle::XorShiftRandom u;
    for (int n = 0; n < 100000; ++n) {
        const float f = u.NextUniform();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The extreme draws stay inside (0, 1).
    EXPECT_LT(static_cast<float>(0.5 + 2147483647.0 * 0.2328306e-9), 1.0f);
    EXPECT_GT(static_cast<float>(0.5 - 2147483648.0 * 0.2328306e-9), 0.0f);
}

TEST(ZigguratRandom, TablesMatchThePublishedSetUp) {
    Kestle::CriticalSection lock;
    Kestle::ZigguratRandom z(&lock, 1u);
    EXPECT_TRUE(z.IsSeeded());
    EXPECT_EQ(z.Kn(0), 1991057938u);
    EXPECT_EQ(z.Kn(1), 0u);
    EXPECT_EQ(z.Kn(2), 1611602771u);
    EXPECT_EQ(z.Kn(79), 2129278312u);
    EXPECT_EQ(z.Kn(127), 2010539237u);
    EXPECT_EQ(z.Ke(0), 3801129273u);
    EXPECT_EQ(z.Ke(2), 2615860924u);
    EXPECT_EQ(z.Ke(255), 3873074895u);
    EXPECT_EQ(Bits(z.Wn(0)), 0x30EDA334u);
    EXPECT_EQ(Bits(z.Wn(127)), 0x30DC53E2u);
    EXPECT_EQ(Bits(z.Fn(127)), 0x3B2EF4F2u);
    EXPECT_EQ(Bits(z.Fn(1)), 0x3F76AE78u);
    EXPECT_EQ(Bits(z.We(0)), 0x310B2765u);
    EXPECT_EQ(Bits(z.Fe(255)), 0x39EE18E2u);
    for (int i = 0; i < 128; ++i)
        ASSERT_LT(z.Kn(i), 0x80000000u) << i; // so the magnitude of INT_MIN always misses
}

// Draws of a model that rounds as the published code does on floats; the folded runs
// pass through the wedge and tail paths (12 normal draws beyond r in the first run).
TEST(ZigguratRandom, GoldenDraws) {
    Kestle::CriticalSection lock;
    Kestle::ZigguratRandom z(&lock, 12345u);
    const uint32_t normal[] = {0x40E65DD5u, 0x4085461Fu, 0x3F492688u, 0xC00F3A10u, 0x405BE587u, 0xBF877796u,
                               0x40D85672u, 0x4080B1B1u, 0x40CE8518u, 0x3F54C20Cu, 0x406DC65Du, 0x40B82C43u};
    for (uint32_t b : normal)
        EXPECT_EQ(Bits(z.Normal(2.0f, 3.0f)), b);
    const uint32_t exponential[] = {0x3F77F55Cu, 0x3EB57E1Du, 0x3E7F98A7u, 0x3F1EF0E1u, 0x3DE60328u, 0x40045F5Eu,
                                    0x3FA8F782u, 0x3D73E111u, 0x4019FBECu, 0x3F0F3FF4u, 0x3E97F7A0u, 0x3F91E757u};
    for (uint32_t b : exponential)
        EXPECT_EQ(Bits(z.Exponential()), b);

    Kestle::ZigguratRandom folded(&lock, 777u);
    uint32_t fold = 0;
    for (int n = 0; n < 20000; ++n)
        fold = fold * 31 + Bits(folded.Normal(0.0f, 1.0f));
    EXPECT_EQ(fold, 0x790B8EA4u);
    fold = 0;
    for (int n = 0; n < 20000; ++n)
        fold = fold * 31 + Bits(folded.Exponential());
    EXPECT_EQ(fold, 0x19DE410Bu);
}

TEST(ZigguratRandom, MomentsOfTheVariates) {
    Kestle::CriticalSection lock;
    Kestle::ZigguratRandom z(&lock, 12345u);
    constexpr int kCount = 200000;
    double sum = 0, sum2 = 0, esum = 0;
    for (int n = 0; n < kCount; ++n) {
        const double v = z.Normal(2.0f, 3.0f);
        sum += v;
        sum2 += v * v;
        const float e = z.Exponential();
        ASSERT_GE(e, 0.0f);
        esum += e;
    }
    const double mean = sum / kCount, var = sum2 / kCount - mean * mean;
    EXPECT_NEAR(mean, 2.0, 0.05);
    EXPECT_NEAR(var, 9.0, 0.2);
    EXPECT_NEAR(esum / kCount, 1.0, 0.02);
}

TEST(RandomSource, PublishedInstance) {
    Kestle::RandomSource* before = Kestle::GetRandomSource();
    {
        Kestle::RandomSource source;
        EXPECT_TRUE(source.Ziggurat().IsSeeded());
        Kestle::SetRandomSource(&source);
        EXPECT_EQ(Kestle::GetRandomSource(), &source);
        for (int n = 0; n < 1000; ++n) {
            const float v = Kestle::RandomRange(-2.0f, 3.0f);
            ASSERT_GE(v, -2.0f);
            ASSERT_LT(v, 3.0f);
        }
        Kestle::SetRandomSource(before);
    }
    EXPECT_EQ(Kestle::GetRandomSource(), before);
}

} // namespace
