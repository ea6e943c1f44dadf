#include "app/frametimer.h"
#include "app/timebase.h"

#include "kestle/thread/clock.h"
#include "kestle/thread/frametimerstate.h"

#include "platform/time/time.h"

#include <gtest/gtest.h>

namespace {

using System::FrameTimerState;

// A counter at 10 MHz (10000 ticks per millisecond) that moves on by a fixed amount
// at every read, so that busy waits end.
uint64_t g_now = 0;
constexpr uint64_t kTicksPerRead = 1000;
uint64_t ReadScriptedCounter() {
    uint64_t value = g_now;
    g_now += kTicksPerRead;
    return value;
}

class FrameTimer : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Platform::SetCounterSource({ReadScriptedCounter, 10000000}); }
    void TearDown() override {
        Platform::SetCounterSource(m_previous);
        System::SetFrameTimerState(nullptr);
    }
    // A frame whose measured length is ticks (the counter jumps to the previous
    // frame's counter plus ticks; pacing may wait beyond that).
    void Frame(uint64_t ticks) {
        g_now = m_state.currentCounter + ticks;
        System::StepFrameTimer(&m_state, &m_clock);
    }

    Platform::CounterSource m_previous{};
    FrameTimerState m_state;
    System::Clock m_clock;
};

TEST_F(FrameTimer, ConstructionValues) {
    EXPECT_EQ(m_state.mode, 2u);
    EXPECT_EQ(m_state.fixedRate, 30.0f);
    EXPECT_EQ(m_state.rateIndex, 6u);
    EXPECT_EQ(m_state.rateCount, 7u);
    EXPECT_EQ(m_state.goodFrameCount, 0u);
    EXPECT_FLOAT_EQ(m_state.periods[m_state.rateIndex], 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(m_state.periods[0], 1.0f / 15.0f);
    float sum = 0;
    for (float h : m_state.history)
        sum += h;
    EXPECT_FLOAT_EQ(sum / 15.0f, 1.0f / 30.0f);
    EXPECT_EQ(m_state.nextFrameDeadline, 0u);
    EXPECT_EQ(m_state.totalTime, 0u);
    EXPECT_EQ(m_state.historyPosition, 0u);
}

TEST_F(FrameTimer, FixedModeStepsAndWaitsForTheDeadline) {
    m_state.mode = FrameTimerState::kModeFixed;
    m_state.currentCounter = 0;
    g_now = 100000;
    System::StepFrameTimer(&m_state, &m_clock);
    EXPECT_EQ(m_state.currentCounter, 100000u);
    EXPECT_EQ(m_state.totalTime, 3333u);
    EXPECT_EQ(m_clock.GetTotalTicks(), 1000u);
    EXPECT_EQ(m_state.nextFrameDeadline, 100000u + 33 * 10000);

    // The next frame comes early: the timer waits until the deadline.
    System::StepFrameTimer(&m_state, &m_clock);
    EXPECT_EQ(m_state.currentCounter, 430000u);
    EXPECT_EQ(m_state.currentCounter - m_state.previousCounter, kTicksPerRead);
    EXPECT_EQ(m_state.totalTime, 6666u);
    EXPECT_EQ(m_clock.GetTotalTicks(), 2000u);
    EXPECT_EQ(m_state.nextFrameDeadline, 430000u + 330000u);
}

TEST_F(FrameTimer, MeasuredModeClampsAndNeverWaits) {
    struct Case {
        uint64_t ticks;
        uint64_t totalTime;
        uint32_t clockTicks;
    } cases[] = {
        {156250, 1562, 468},   // 15.625 ms as measured
        {1000000, 6666, 2000}, // 100 ms: at most 1/15 s
        {0, 10, 3},            // no time: at least 0.1 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        FrameTimerState state;
        System::Clock clock;
        state.currentCounter = 5000000;
        g_now = 5000000 + c.ticks;
        System::StepFrameTimer(&state, &clock);
        EXPECT_EQ(state.totalTime, c.totalTime);
        EXPECT_EQ(clock.GetStepTicks(), c.clockTicks);
        EXPECT_EQ(state.nextFrameDeadline, 0u) << "mode 2 never moves the deadline";
    }
}

TEST_F(FrameTimer, AdaptiveModeMovesTheRateIndex) {
    m_state.mode = FrameTimerState::kModeAdaptive;
    m_state.currentCounter = 1000000;
    const uint64_t frame = 156250; // 15.625 ms: slower than 1/90, faster than 1/60
    // index after each frame, good-frame count after each frame
    struct Step {
        uint32_t index, good;
    } steps[] = {
        {5, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7},
        {4, 8}, {4, 9}, {4, 10}, {4, 11}, {5, 11}, {4, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        uint64_t before = m_state.totalTime;
        Frame(frame);
        EXPECT_EQ(m_state.rateIndex, s.index);
        EXPECT_EQ(m_state.goodFrameCount, s.good);
        float step = m_state.periods[s.index];
        EXPECT_EQ(m_state.totalTime - before, static_cast<uint64_t>(step * 100000.0f));
        EXPECT_FLOAT_EQ(m_clock.GetStepSeconds(), step);
        EXPECT_EQ(m_state.nextFrameDeadline,
                  m_state.currentCounter + static_cast<uint64_t>(step * 1000.0f) * 10000);
    }
    // Never below the first rate.
    m_state.rateIndex = 0;
    Frame(2000000);
    EXPECT_EQ(m_state.rateIndex, 0u);
}

TEST_F(FrameTimer, AverageModeUsesTheHistory) {
    m_state.mode = FrameTimerState::kModeAverage;
    m_state.currentCounter = 1000000;
    Frame(156250);
    EXPECT_FLOAT_EQ(m_state.history[0], 0.015625f);
    EXPECT_EQ(m_state.historyPosition, 1u);
    EXPECT_NEAR(m_clock.GetStepSeconds(), (14.0f / 30.0f + 0.015625f) / 15.0f, 1e-7f);
    for (int i = 1; i < 15; ++i)
        Frame(156250);
    EXPECT_EQ(m_state.historyPosition, 0u) << "wraps after the last slot";
    EXPECT_FLOAT_EQ(m_clock.GetStepSeconds(), 0.015625f);
    EXPECT_EQ(m_state.nextFrameDeadline, m_state.currentCounter + 15 * 10000u);
}

TEST_F(FrameTimer, AccessorsOverTheOneState) {
    EXPECT_EQ(System::GetFrameTimerState(), nullptr);
    EXPECT_EQ(System::GetFrameTimerMode(), 0u);
    System::StepFrameTimer(); // no state: nothing happens
    System::SetFrameTimerState(&m_state);
    System::SetGlobalClock(&m_clock);
    System::SetFrameTimerFixedRate(60.0f);
    EXPECT_EQ(System::GetFrameTimerFixedRate(), 60.0f);
    System::SetFrameTimerMode(FrameTimerState::kModeFixed);
    EXPECT_EQ(System::GetFrameTimerMode(), 0u);
    m_state.currentCounter = 0;
    g_now = 50000;
    System::StepFrameTimer();
    EXPECT_EQ(System::GetFrameTimerCounter(), 50000u);
    EXPECT_EQ(System::GetFrameTimerLastFrameTicks(), 50000u);
    EXPECT_EQ(System::GetFrameTimerTotalTime(), 1666u);
    EXPECT_EQ(m_clock.GetTotalTicks(), 500u);
    System::SetGlobalClock(nullptr);
}

} // namespace

namespace {

// The frame timer as the process owns it, on a counter that the test moves by
// whole frames (the counter moves 1000 ticks = 0.1 ms per read besides).
class FrameTimerModes : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = Platform::SetCounterSource({ReadModeCounter, 10000000});
        System::InitTimeBase();
        System::SetGlobalClock(&m_clock);
        m_timer = System::CreateFrameTimer();
        ASSERT_NE(m_timer, nullptr);
    }
    void TearDown() override {
        System::DestroyFrameTimer();
        EXPECT_EQ(System::GetFrameTimerState(), nullptr);
        System::SetGlobalClock(nullptr);
        Platform::SetCounterSource(m_previous);
    }
    static uint64_t ReadModeCounter() {
        const uint64_t value = s_now;
        s_now += 1000;
        return value;
    }
    void Frame(uint64_t ticks) {
        s_now = m_timer->GetCurrentTime() + ticks;
        System::UpdateFrameTimer();
    }

    static inline uint64_t s_now = 0;
    Platform::CounterSource m_previous{};
    System::Clock m_clock;
    System::FrameTimer* m_timer = nullptr;
};

TEST_F(FrameTimerModes, TimeBaseIsDividedFromTheFrequency) {
    const System::TimeBase& base = System::GetTimeBase();
    EXPECT_EQ(base.ticksPerSecond, 10000000u);
    EXPECT_EQ(base.ticksPerMillisecond, 10000u);
    EXPECT_EQ(base.ticksPerMicrosecond, 10u);
    EXPECT_EQ(base.frameTicksPerMillisecond, 10000u);
    EXPECT_EQ(System::GetTicksPerMillisecond(), 10000u);
    // An odd frequency is divided as integers.
    Platform::SetCounterSource({ReadModeCounter, 3579545});
    System::InitTimeBase();
    EXPECT_EQ(System::GetTimeBase().ticksPerMillisecond, 3579u);
    EXPECT_EQ(System::GetTimeBase().ticksPerMicrosecond, 3u);
    Platform::SetCounterSource({ReadModeCounter, 10000000});
    System::InitTimeBase();
}

TEST_F(FrameTimerModes, TheTimerIsTheProcessState) {
    EXPECT_EQ(System::GetFrameTimer(), m_timer);
    EXPECT_EQ(System::GetFrameTimerState(), &m_timer->GetState());
    EXPECT_EQ(m_timer->GetMode(), System::DTMode_RealTime);
    m_timer->SetMode(System::DTMode_Damped);
    EXPECT_EQ(System::GetFrameTimerMode(), 3u);
    m_timer->SetTargetRate(60.0f);
    EXPECT_EQ(System::GetFrameTimerFixedRate(), 60.0f);
}

// One row per scenario: the mode, the level before, the frame's length, and the
// expected step, level and stable-frame count after, the time added and whether
// a deadline is set.
TEST_F(FrameTimerModes, ModeTable) {
    struct Row {
        const char* what;
        System::DTMode mode;
        int32_t level, stable;
        uint64_t ticks;
        float step;
        uint32_t levelAfter, stableAfter;
        uint64_t added;
        bool paced;
    } rows[] = {
        {"real time: half a second is clamped", System::DTMode_RealTime, 6, 0, 5000000, 1.0f / 15, 6, 0, 6666, false},
        {"real time: 10 us becomes the shortest step", System::DTMode_RealTime, 6, 0, 100, 0.0001f, 6, 0, 10, false},
        {"real time: 16.9 ms as measured (the float product truncates)", System::DTMode_RealTime, 6, 0, 169000, 0.0169f, 6, 0, 1689, false},
        {"fixed: 1/30 s", System::DTMode_Fixed, 6, 0, 12345, 1.0f / 30, 6, 0, 3333, true},
        {"steps: 20 ms at level 6 lowers to 5", System::DTMode_RealTimeWithFixedSteps, 6, 4, 200000, 1.0f / 90, 5, 0,
         1111, true},
        {"steps: 16.9 ms at level 4 lowers to 3", System::DTMode_RealTimeWithFixedSteps, 4, 7, 169000, 1.0f / 30, 3, 0,
         3333, true},
        {"steps: 100 ms at level 0 stays", System::DTMode_RealTimeWithFixedSteps, 0, 5, 1000000, 1.0f / 15, 0, 5,
         6666, true},
        {"steps: a fitting frame counts", System::DTMode_RealTimeWithFixedSteps, 4, 3, 100000, 1.0f / 60, 4, 4, 1666,
         true},
        {"steps: the twelfth fitting frame raises", System::DTMode_RealTimeWithFixedSteps, 4, 11, 100000,
         1.0f / 90, 5, 11, 1111, true},
        {"steps: never above the last level", System::DTMode_RealTimeWithFixedSteps, 6, 11, 10000, 1.0f / 120, 6, 11,
         833, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        System::FrameTimerState& state = m_timer->GetState();
        state = System::FrameTimerState();
        state.currentCounter = 50000000;
        state.mode = uint32_t(r.mode);
        state.rateIndex = uint32_t(r.level);
        state.goodFrameCount = uint32_t(r.stable);
        Frame(r.ticks);
        EXPECT_FLOAT_EQ(m_clock.GetStepSeconds(), r.step);
        EXPECT_EQ(state.rateIndex, r.levelAfter);
        EXPECT_EQ(state.goodFrameCount, r.stableAfter);
        EXPECT_EQ(m_timer->GetAccumulatedTime(), r.added);
        const uint64_t deadline =
            r.paced ? state.currentCounter + uint64_t(r.step * 1000.0f) * System::GetTicksPerMillisecond() : 0;
        EXPECT_EQ(state.nextFrameDeadline, deadline);
    }
}

TEST_F(FrameTimerModes, FixedModeAccumulatesAndPaces) {
    m_timer->SetMode(System::DTMode_Fixed);
    m_timer->GetState().currentCounter = 1000000;
    for (int i = 0; i < 30; ++i) {
        const uint64_t before = m_timer->GetCurrentTime();
        Frame(1000);
        if (i > 0) {
            EXPECT_GE(m_timer->GetCurrentTime() - before, 33u * 10000u) << "waits for the whole-millisecond deadline";
        }
    }
    EXPECT_EQ(m_timer->GetAccumulatedTime(), 99990u);
}

TEST_F(FrameTimerModes, DampedModeAveragesTheLastFifteen) {
    m_timer->SetMode(System::DTMode_Damped);
    m_timer->GetState().currentCounter = 1000000;
    for (int i = 0; i < 15; ++i)
        Frame(200000); // 20 ms
    EXPECT_NEAR(m_clock.GetStepSeconds(), 0.02f, 1e-6f);
    Frame(500000); // the sixteenth replaces the first
    EXPECT_FLOAT_EQ(m_timer->GetState().history[0], 0.05f);
    EXPECT_NEAR(m_clock.GetStepSeconds(), (14 * 0.02f + 0.05f) / 15, 1e-6f);
}

} // namespace
