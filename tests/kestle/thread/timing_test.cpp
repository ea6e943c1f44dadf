#include "kestle/thread/stopwatch.h"
#include "kestle/thread/timing.h"

#include "platform/time/time.h"

#include <gtest/gtest.h>

namespace {

uint64_t g_counter = 0;
uint64_t ReadFakeCounter() { return g_counter; }

// Installs a counter the test moves by hand; restores the real one afterwards.
class FakeCounter : public ::testing::Test {
protected:
    void SetUp() override {
        g_counter = 1000;
        m_previous = Platform::SetCounterSource({ReadFakeCounter, 10000000});
    }
    void TearDown() override { Platform::SetCounterSource(m_previous); }

    Platform::CounterSource m_previous{};
};

TEST_F(FakeCounter, MicrosecondsByFrequency) {
    struct Case {
        uint64_t counter;
        uint64_t frequency;
        uint64_t micros;
    } cases[] = {
        {10000000, 10000000, 1000000},
        {25, 10000000, 2},
        {3000, 3000000, 1000},
        {123456, 0, 0},   // no counter
        {123456, 999, 0}, // frequency / 1000 is 0: no usable rate
        // A counter far beyond 64-bit range once multiplied by 1000.
        {uint64_t{1} << 62, 1000000000, (uint64_t{1} << 62) / 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        Platform::SetCounterSource({ReadFakeCounter, c.frequency});
        g_counter = c.counter;
        EXPECT_EQ(Kestle::GetPerformanceFrequency(), c.frequency);
        EXPECT_EQ(Kestle::GetMicroseconds(), c.micros);
    }
}

TEST_F(FakeCounter, StopwatchRunsStopsAndAccumulates) {
    Kestle::Stopwatch idle;
    EXPECT_FALSE(idle.IsRunning());
    EXPECT_EQ(idle.ElapsedTicks(), 0u);
    EXPECT_EQ(idle.TotalTicks(), 0u);

    Kestle::Stopwatch watch(true);
    EXPECT_TRUE(watch.IsRunning());
    g_counter = 1500;
    EXPECT_EQ(watch.ElapsedTicks(), 500u);
    EXPECT_EQ(watch.ElapsedTicks(1200), 200u) << "a given counter value is used";
    EXPECT_EQ(watch.TotalTicks(), 500u);
    watch.Stop();
    g_counter = 9000;
    EXPECT_EQ(watch.ElapsedTicks(), 500u) << "stopped: the last run";
    EXPECT_EQ(watch.TotalTicks(), 500u);

    watch.Start();
    g_counter = 9000 + 20000;
    EXPECT_EQ(watch.TotalTicks(), 20500u);
    EXPECT_EQ(watch.ElapsedMicroseconds(), 2000u);
    EXPECT_EQ(watch.TotalMicroseconds(), 2050u);
    watch.Stop();
    EXPECT_EQ(watch.TotalTicks(), 20500u);
    // Stopping a stopped watch adds its last run again.
    watch.Stop();
    EXPECT_EQ(watch.TotalTicks(), 40500u);
}

TEST(Timing, CalendarLocalTimeAndFileTimes) {
    int64_t now = Kestle::GetTime();
    EXPECT_GT(now, 1500000000);
    Kestle::LocalTime local{};
    EXPECT_TRUE(Kestle::GetLocalTime(&local));
    EXPECT_EQ(local.last, -1);
    EXPECT_GE(local.year, 2020);
    EXPECT_GE(local.month, 1);
    EXPECT_LE(local.month, 12);

    EXPECT_EQ(Kestle::FileTimeToSeconds(Kestle::kFileTimeOf1970), 0);
    EXPECT_EQ(Kestle::FileTimeToSeconds(Kestle::kFileTimeOf1970 + 10000000ull * 86400), 86400);

    uint32_t start = 0xFFFFFFF0u;
    // Wrapping: the difference is taken modulo 2^32.
    uint32_t before = Platform::GetTickCount();
    uint32_t since = Kestle::GetTickCountSince(start);
    uint32_t after = Platform::GetTickCount();
    EXPECT_GE(since - 16u, before);
    EXPECT_LE(since - 16u, after);
    uint32_t t = Platform::GetTickCount();
    EXPECT_LT(Kestle::GetTickCountSince(t), 1000u);
}

} // namespace
