#include "ostrel/support.h"

#include "ostrel/core/time.h"
#include "ostrel/transport/systemclock.h"

#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Ostrel::SystemClock;
using Ostrel::Time;

namespace {

uint64_t Now() {
    Time t;
    SystemClock::GetTime(t);
    return t.GetValue();
}

std::atomic<uint64_t> g_counter{0};
uint64_t ReadScriptedCounter() { return g_counter.load(std::memory_order_relaxed); }

// Installs a scripted 10 MHz counter for the test's lifetime.
struct ScopedCounter {
    ScopedCounter() : previous(Platform::SetCounterSource({ReadScriptedCounter, Platform::kCounterFrequency})) {}
    ~ScopedCounter() { Platform::SetCounterSource(previous); }
    Platform::CounterSource previous;
};

} // namespace

TEST(SystemClock, StartsAtOneAndFollowsTheProvider) {
    OstrelTest::ScriptedTime provider(5000000);
    OstrelTest::ScopedTimeProvider scope(&provider);
    SystemClock::Reset();
    EXPECT_EQ(Now(), 1u);
    provider.Advance(250);
    EXPECT_EQ(Now(), 251u);

    // Back by 5 s: one past the last answer, then onwards from there.
    provider.Advance(-5000);
    EXPECT_EQ(Now(), 252u);
    provider.Advance(10);
    EXPECT_EQ(Now(), 262u);
    uint64_t raw = 0;
    SystemClock::GetRawTime(raw);
    EXPECT_EQ(raw, 5000000u + 250 - 5000 + 10);
}

TEST(SystemClock, SourceSwitchesNeverJumpOrGoBack) {
    ScopedCounter counter;
    g_counter = 123456789ull * 10000; // 123456789 ms of uptime
    SystemClock::Reset();
    const uint64_t start = Now();
    SystemClock::UseHighResolution();
    EXPECT_TRUE(SystemClock::IsHighResolution());
    EXPECT_GE(Now(), start);
    const uint64_t onCounter = Now();
    g_counter += 40 * 10000; // 40 ms
    EXPECT_EQ(Now(), onCounter + 40);
    SystemClock::UseHighResolution(); // already on: nothing changes
    EXPECT_EQ(Now(), onCounter + 40);

    SystemClock::UseSystemTimer();
    EXPECT_FALSE(SystemClock::IsHighResolution());
    EXPECT_GE(Now(), onCounter + 40);

    OstrelTest::ScriptedTime provider(10);
    SystemClock::SetTimeProvider(&provider);
    const uint64_t onProvider = Now();
    EXPECT_GE(onProvider, onCounter + 40);
    provider.Advance(7);
    EXPECT_EQ(Now(), onProvider + 7);
    SystemClock::SetTimeProvider(nullptr);
    EXPECT_GE(Now(), onProvider + 7);
}

TEST(SystemClock, HighResolutionReadingsSurviveLongUptimes) {
    ScopedCounter counter;
    // 30 days at 10 MHz: counter x 1,000,000 no longer fits 64 bits.
    const uint64_t ticks = 30ull * 24 * 3600 * Platform::kCounterFrequency + 12345;
    g_counter = ticks;
    EXPECT_EQ(Ostrel::GetPerformanceCounter(), ticks);
    EXPECT_EQ(Ostrel::GetPerformanceFrequency(), Platform::kCounterFrequency);
    EXPECT_EQ(Ostrel::GetMicroseconds(), 30ull * 24 * 3600 * 1000000 + 1234);
    uint64_t ms = 0;
    Ostrel::GetMilliseconds(ms);
    EXPECT_EQ(ms, 30ull * 24 * 3600 * 1000 + 1);
}

// Eight threads read while the provider jumps back and forth: no thread ever sees a
// value below one it has already seen.
TEST(SystemClock, ConcurrentReadersNeverSeeTimeGoBack) {
    OstrelTest::ScriptedTime provider(1000000);
    OstrelTest::ScopedTimeProvider scope(&provider);
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            uint64_t last = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                const uint64_t now = Now();
                if (now < last)
                    backwards.fetch_add(1);
                last = now;
            }
        });
    }
    for (int i = 0; i < 20000; ++i)
        provider.Advance(i % 3 == 0 ? -700 : 300);
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(backwards.load(), 0);
}

TEST(TimeValue, ArithmeticAndDeadlines) {
    OstrelTest::ScriptedTime provider(1000);
    OstrelTest::ScopedTimeProvider scope(&provider);
    SystemClock::Reset();
    Time now;
    Time::GetTime(now);
    EXPECT_EQ(now.GetValue(), 1u);
    provider.Advance(10000);
    Time::GetTime(now);

    EXPECT_EQ(Time::Until(Time(0)), Time::kInfinite);
    EXPECT_EQ(Time::Until(now - 5), 0u);
    EXPECT_EQ(Time::Until(now + 300), 300u);
    EXPECT_EQ(Time::Until(Time(now.GetValue() + (1ull << 40))), Time::kInfinite - 1);
    EXPECT_EQ(Time::FromNow(Time::kInfinite).GetValue(), 0u);
    EXPECT_EQ(Time::FromNow(25).GetValue(), now.GetValue() + 25);
    EXPECT_EQ(Time::OneSecond().GetValue(), 1000u);

    Time t(0x1FFFFFFF0ull);
    EXPECT_EQ((t + 0x20).GetValue(), 0x200000010ull); // carries into the high half
    EXPECT_EQ((t + -0x10).GetValue(), 0x1FFFFFFE0ull);
    EXPECT_EQ((t - -0x10).GetValue(), 0x200000000ull);
    EXPECT_EQ(Time(5000) - Time(3000), 2000u);
    EXPECT_EQ(Time(t).Add64(0x100000000ull).GetValue(), 0x2FFFFFFF0ull);

    EXPECT_EQ((Time(1000) * 0.5f).GetValue(), 500u);
    EXPECT_EQ((Time(1000) * 2.0f).GetValue(), 2000u);
    EXPECT_EQ((Time(1000) * 0.0f).GetValue(), 0u);
    EXPECT_EQ((Time(1001) * 1.0f).GetValue(), 1001u);
    EXPECT_EQ((Time(0x300000000ull) * 0.25f).GetValue(), 0xC0000000ull);
}

TEST(TimeValue, ObsoleteRegistrationWarnsAndInstalls) {
    OstrelTest::ScriptedTime provider(77);
    OstrelTest::Capture().Take();
    Time::RegisterTimeProvider(&provider);
    uint64_t raw = 0;
    SystemClock::GetRawTime(raw);
    EXPECT_EQ(raw, 77u);
    SystemClock::SetTimeProvider(nullptr);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Info) WARNING  Using obsolete API 'Time::RegisterTimeProvider', use "
                        "'SystemClock::RegisterTimeProvider' instead");
}
