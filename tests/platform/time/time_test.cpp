#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace Platform;

uint64_t g_fake = 0;
uint64_t ReadFake() { return g_fake; }

TEST(PlatformTime, CounterIsMonotonicAt10MHzAndInjectable) {
    EXPECT_EQ(GetCounterFrequency(), kCounterFrequency);
    uint64_t a = ReadCounter();
    uint64_t b = ReadCounter();
    EXPECT_LE(a, b);

    g_fake = 42;
    CounterSource previous = SetCounterSource({ReadFake, 1000});
    EXPECT_EQ(ReadCounter(), 42u);
    EXPECT_EQ(GetCounterFrequency(), 1000u);
    EXPECT_GE(ReadMonotonicCounter(), b) << "the monotonic clock stays reachable";
    CounterSource fake = SetCounterSource(previous);
    EXPECT_EQ(fake.read, ReadFake);
    EXPECT_EQ(fake.frequency, 1000u);
    EXPECT_EQ(GetCounterFrequency(), kCounterFrequency);
    EXPECT_GE(ReadCounter(), b);

    SetCounterSource({ReadFake, 5});
    SetCounterSource({nullptr, 0});
    EXPECT_EQ(GetCounterFrequency(), kCounterFrequency) << "null restores the monotonic clock";
}

TEST(PlatformTime, TickCountAndCalendar) {
    uint32_t ticks = Platform::GetTickCount();
    uint64_t counter = ReadMonotonicCounter();
    // Both come from the monotonic clock: the counter in ms, truncated, is the tick.
    EXPECT_LE(static_cast<uint32_t>(counter / 10000) - ticks, 5u);

    int64_t before = static_cast<int64_t>(std::time(nullptr));
    int64_t wall = GetWallTime();
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, before + 2);

    LocalTimeParts parts{};
    ASSERT_TRUE(GetLocalTime(&parts));
    EXPECT_GE(parts.year, 2020);
    EXPECT_GE(parts.month, 1);
    EXPECT_LE(parts.month, 12);
    EXPECT_GE(parts.dayOfMonth, 1);
    EXPECT_LE(parts.dayOfMonth, 31);
    EXPECT_LE(parts.dayOfWeek, 6);
    EXPECT_LE(parts.hour, 23);
    EXPECT_LE(parts.millisecond, 999);
    EXPECT_GE(parts.millisecond, 0);
    EXPECT_FALSE(GetLocalTime(nullptr));
}

} // namespace
