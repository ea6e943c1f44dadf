#include "system/math/lcgrandom.h"

#include "kestle/memory/mempagemarker.h"
#include "system/math/mathtesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using MathTesting::Bits;

TEST(LcgRandom, StepAndConversions) {
    Math::LcgRandom r(5u);
    r.SetSeed(0);
    EXPECT_EQ(r.Next(), 1013904223u);
    EXPECT_EQ(r.GetSeed(), 1013904223u);
    EXPECT_EQ(Math::LcgRandom::ToUnitFloat(1013904223u), 0.77708757f);
    r.SetSeed(0);
    EXPECT_EQ(r.UnitFloat(), 0.77708757f);
    // A golden run of the step.
    uint32_t s = 1;
    const uint32_t want[] = {1015568748u, 1586005467u, 2165703038u, 3027450565u};
    for (uint32_t w : want)
        EXPECT_EQ(s = Math::LcgRandom::Step(s), w);
    static_assert(Math::LcgRandom::Step(0) == 1013904223u);
}

TEST(LcgRandom, UnitFloatStaysBelowOneAtTheBoundary) {
    // From 0x0FFFFFF8 up the exact value rounds to 1.0f; those give the float below 1.
    for (uint32_t low = 0x0FFFFFF0u; low <= 0x0FFFFFFFu; ++low) {
        SCOPED_TRACE(low);
        const float u = Math::LcgRandom::ToUnitFloat(0xA0000000u | low);
        EXPECT_LT(u, 1.0f);
        if (low >= 0x0FFFFFF8u) {
            EXPECT_EQ(Bits(u), 0x3F7FFFFFu);
        } else {
            EXPECT_EQ(u, static_cast<float>(low * 0x1p-28));
        }
    }
    EXPECT_EQ(Math::LcgRandom::ToUnitFloat(0), 0.0f);
}

TEST(LcgRandom, Ranges) {
    Math::LcgRandom r(99u);
    const uint32_t before = r.GetSeed();
    EXPECT_EQ(r.IntRange(5, 5), 5);
    EXPECT_EQ(r.GetSeed(), before);
    for (int n = 0; n < 1000; ++n) {
        ASSERT_EQ(r.IntRange(0, 1), 0);
        const int32_t v = r.IntRange(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        const float f = r.FloatRange(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LT(f, 2.5f);
    }
    // The widest range cannot overflow.
    const int32_t wide = r.IntRange(INT32_MIN, INT32_MAX);
    EXPECT_GE(wide, INT32_MIN);
    // A seed at the top of the low bits: the range result stays below max.
    r.SetSeed(0);
    const uint32_t next = Math::LcgRandom::Step(0);
    const float expect = 10.0f + 1.0f * Math::LcgRandom::ToUnitFloat(next);
    EXPECT_EQ(r.FloatRange(10.0f, 11.0f), expect);
    // 1e8 + u·1 rounds to the max for most u: it is kept below.
    for (int n = 0; n < 100; ++n)
        ASSERT_LT(r.FloatRange(1e8f, 1e8f + 8.0f), 1e8f + 8.0f);
}

TEST(LcgRandom, GlobalGeneratorLifecycle) {
    ASSERT_EQ(Math::GetGlobalRandom(), nullptr);
    ASSERT_TRUE(Math::CreateGlobalRandom());
    Math::LcgRandom* g = Math::GetGlobalRandom();
    ASSERT_NE(g, nullptr);
    EXPECT_NE(Kestle::FindAllocator(g), nullptr); // from an engine allocator
    for (int n = 0; n < 100; ++n) {
        const float u = Math::RandomUnitFloat();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        const float f = Math::RandomFloatRange(3.0f, 4.0f);
        ASSERT_GE(f, 3.0f);
        ASSERT_LT(f, 4.0f);
        const int32_t i = Math::RandomIntRange(10, 20);
        ASSERT_GE(i, 10);
        ASSERT_LT(i, 20);
    }
    // Shared by threads: every step lands exactly once.
    const uint32_t start = 12345u;
    g->SetSeed(start);
    constexpr int kThreads = 4, kSteps = 5000;
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([] {
            for (int n = 0; n < kSteps; ++n)
                Math::RandomUnitFloat();
        });
    for (auto& th : pool)
        th.join();
    uint32_t want = start;
    for (int n = 0; n < kThreads * kSteps; ++n)
        want = Math::LcgRandom::Step(want);
    EXPECT_EQ(g->GetSeed(), want);
    Math::DestroyGlobalRandom();
    EXPECT_EQ(Math::GetGlobalRandom(), nullptr);
}

} // namespace
