#pragma once
// An injected counter (1000 counts per second: one count is a millisecond) stored as
// the start-up frequency, and a global clock the test advances.

#include "app/timebase.h"
#include "kestle/thread/clock.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>

namespace InputTest {

inline uint64_t g_padCounter = 0;
inline uint64_t ReadPadCounter() { return g_padCounter; }

class PadClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousSource = Platform::SetCounterSource({ReadPadCounter, 1000});
        System::InitTimeBase();
        m_previousClock = System::GetGlobalClock();
        System::SetGlobalClock(&clock);
        g_padCounter = 0;
    }
    void TearDown() override {
        System::SetGlobalClock(m_previousClock);
        Platform::SetCounterSource(m_previousSource);
        System::InitTimeBase();
    }
    // Advances the counter and the clock by milliseconds.
    void Step(uint64_t milliseconds) {
        g_padCounter += milliseconds;
        clock.Advance(float(milliseconds));
    }

    System::Clock clock;

private:
    Platform::CounterSource m_previousSource{};
    System::Clock* m_previousClock = nullptr;
};

} // namespace InputTest
