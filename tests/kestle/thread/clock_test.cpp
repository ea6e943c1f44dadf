#include "kestle/thread/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using System::Clock;
using System::TimeInterval;

TEST(Clock, ConstructionValues) {
    Clock clock;
    EXPECT_EQ(clock.GetTotalTicks(), 0u);
    EXPECT_EQ(clock.GetStepTicks(), 100u);
    EXPECT_EQ(clock.GetScaleA(), 1.0f);
    EXPECT_EQ(clock.GetScaleB(), 1.0f);
    EXPECT_EQ(clock.GetStepCount(), 0u);
    EXPECT_EQ(clock.GetUserValue(), 0u);
    EXPECT_EQ(clock.GetUserByte(), 0u);
    EXPECT_FALSE(clock.IsScalingEnabled());
    EXPECT_FALSE(clock.FollowsRealTime());
    EXPECT_EQ(clock.GetChildren().GetSize(), 0u);
}

TEST(Clock, MillisecondsToTicksAndRate) {
    struct Case {
        float ms;
        uint32_t ticks;
        float rate;
    } cases[] = {
        {1.0f, 30, 1000.0f},  {0.5f, 15, 0.0f},      {0.01f, 0, 0.0f},
        {33.3333f, 1000, 30.0f}, {100.0f, 3000, 10.0f}, {0.0f, 0, 0.0f},
        {0.6f, 18, 1.0f / 0.0006f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        Clock clock;
        clock.Advance(c.ms);
        EXPECT_EQ(clock.GetStepTicks(), c.ticks);
        EXPECT_EQ(clock.GetTotalTicks(), c.ticks);
        EXPECT_EQ(clock.GetTotalMilliseconds(), c.ticks / 30);
        EXPECT_NEAR(clock.GetRate(), c.rate, c.rate * 1e-4f);
        EXPECT_FLOAT_EQ(clock.GetStepSeconds(), c.ms / 1000.0f);
        EXPECT_EQ(clock.GetStepCount(), 1u);
    }
    Clock clock;
    for (int i = 0; i < 100; ++i)
        clock.Advance(1.0f);
    EXPECT_EQ(clock.GetTotalTicks(), 3000u);
    EXPECT_EQ(clock.GetTotalMilliseconds(), 100u);
    EXPECT_EQ(clock.GetStepCount(), 100u);
}

TEST(Clock, HeldClockStandsStillWhileRealTimeChildrenRun) {
    Clock parent, follower, real;
    real.SetFollowsRealTime(true);
    ASSERT_TRUE(parent.AddChild(&follower));
    ASSERT_TRUE(parent.AddChild(&real));

    parent.Advance(10.0f);
    EXPECT_EQ(follower.GetTotalTicks(), 300u);
    // The real-time child moves by the parent's last real step, which a first step
    // does not have yet.
    EXPECT_EQ(real.GetTotalTicks(), 0u);

    parent.Lock();
    parent.Advance(10.0f);
    EXPECT_EQ(parent.GetHoldLevel(), 1);
    EXPECT_EQ(parent.GetStepTicks(), 0u);
    EXPECT_EQ(parent.GetTotalTicks(), 300u);
    EXPECT_EQ(parent.GetRate(), 0.0f);
    EXPECT_FLOAT_EQ(parent.GetLastRealStepSeconds(), 0.01f);
    EXPECT_EQ(follower.GetTotalTicks(), 300u) << "held: children get the held step";
    EXPECT_EQ(real.GetTotalTicks(), 300u);

    parent.Advance(25.0f);
    EXPECT_EQ(parent.GetTotalTicks(), 300u);
    EXPECT_FLOAT_EQ(parent.GetLastRealStepSeconds(), 0.01f) << "kept while held";
    EXPECT_EQ(real.GetTotalTicks(), 600u);

    parent.Unlock();
    parent.Advance(20.0f);
    EXPECT_EQ(parent.GetHoldLevel(), 0);
    EXPECT_EQ(parent.GetTotalTicks(), 900u);
    EXPECT_EQ(follower.GetTotalTicks(), 900u);
    EXPECT_EQ(real.GetTotalTicks(), 900u);
}

TEST(Clock, ScalingAndItsFloor) {
    struct Case {
        float scaleA, scaleB, ms, stepMs;
    } cases[] = {
        {2.0f, 0.5f, 10.0f, 10.0f},
        {0.5f, 1.0f, 10.0f, 5.0f},
        {0.001f, 1.0f, 1.0f, 0.01f}, // below the floor
        {0.0f, 0.0f, 10.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleA);
        Clock parent, child;
        parent.AddChild(&child);
        parent.SetScalingEnabled(true);
        parent.SetScaleA(c.scaleA);
        parent.SetScaleB(c.scaleB);
        parent.Advance(c.ms);
        EXPECT_FLOAT_EQ(parent.GetStepSeconds(), c.stepMs / 1000.0f);
        EXPECT_FLOAT_EQ(child.GetStepSeconds(), c.stepMs / 1000.0f) << "children get the scaled step";
    }
}

TEST(Clock, ChildrenAreUniqueAndRemovable) {
    Clock parent, a, b, c;
    EXPECT_TRUE(parent.AddChild(&a));
    EXPECT_TRUE(parent.AddChild(&b));
    EXPECT_FALSE(parent.AddChild(&a));
    EXPECT_FALSE(parent.AddChild(&parent));
    EXPECT_FALSE(parent.AddChild(nullptr));
    EXPECT_EQ(parent.GetChildren().GetSize(), 2u);
    EXPECT_FALSE(parent.RemoveChild(&c));
    EXPECT_TRUE(parent.AddChild(&c));
    EXPECT_TRUE(parent.RemoveChild(&a));
    ASSERT_EQ(parent.GetChildren().GetSize(), 2u);
    EXPECT_EQ(parent.GetChildren()[0], &b) << "order kept";
    EXPECT_EQ(parent.GetChildren()[1], &c);
    parent.Advance(1.0f);
    EXPECT_EQ(a.GetTotalTicks(), 0u);
    EXPECT_EQ(c.GetTotalTicks(), 30u);
}

TEST(Clock, LockAndUnlockFromManyThreads) {
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        Clock clock;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&clock] {
                for (int i = 0; i < 1000; ++i) {
                    clock.Lock();
                    clock.Unlock();
                }
                clock.Lock();
            });
        for (std::thread& w : workers)
            w.join();
        clock.Advance(5.0f);
        EXPECT_EQ(clock.GetHoldLevel(), threads);
        EXPECT_EQ(clock.GetTotalTicks(), 0u);
    }
}

TEST(TimeInterval, SetProgressMovesTickOrInterval) {
    struct Case {
        const char* what;
        uint64_t start, end, fixed, clockTicks;
        float x;
    } cases[] = {
        {"fixed tick forward", 1000, 2000, 1200, 0, 0.75f},
        {"fixed tick backward", 1000, 2000, 1900, 0, 0.25f},
        {"followed clock", 1000, 4000, 0, 1300, 0.5f},
        {"followed clock past the end", 1000, 4000, 0, 5000, 0.1f},
        {"beyond one", 0x100000000ull, 0x100030000ull, 0, 0x100010000ull, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t clockTicks = c.clockTicks;
        TimeInterval interval{c.start, c.end, c.fixed, &clockTicks};
        interval.SetProgress(c.x);
        uint64_t current = interval.fixedTick != 0 ? interval.fixedTick : clockTicks;
        double fraction = static_cast<double>(static_cast<int64_t>(current - interval.startTick)) /
                          static_cast<double>(interval.endTick - interval.startTick);
        EXPECT_NEAR(fraction, c.x, 1e-3);
        EXPECT_EQ(interval.endTick - interval.startTick, c.end - c.start) << "duration kept";
        if (c.fixed != 0) {
            EXPECT_EQ(interval.startTick, c.start) << "with a fixed tick only the tick moves";
        }
        EXPECT_EQ(clockTicks, c.clockTicks) << "the followed clock is never written";
    }
}

TEST(TimeInterval, EmptyIntervalOrNoCurrentTickChangesNothing) {
    uint64_t ticks = 500;
    TimeInterval empty{1000, 1000, 0, &ticks};
    empty.SetProgress(0.5f);
    EXPECT_EQ(empty.startTick, 1000u);
    EXPECT_EQ(empty.endTick, 1000u);
    TimeInterval emptyFixed{1000, 1000, 1200, nullptr};
    emptyFixed.SetProgress(0.5f);
    EXPECT_EQ(emptyFixed.fixedTick, 1200u);
    TimeInterval noClock{1000, 2000, 0, nullptr};
    noClock.SetProgress(0.5f);
    EXPECT_EQ(noClock.startTick, 1000u);
    EXPECT_EQ(noClock.endTick, 2000u);
}

TEST(Clock, GlobalClockPointer) {
    EXPECT_EQ(System::GetGlobalClock(), nullptr);
    Clock clock;
    System::SetGlobalClock(&clock);
    EXPECT_EQ(System::GetGlobalClock(), &clock);
    System::SetGlobalClock(nullptr);
}

} // namespace
