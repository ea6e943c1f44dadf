#include "app/frametimer.h"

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
