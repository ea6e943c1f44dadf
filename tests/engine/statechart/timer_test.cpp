// The countdown record on an injected clock: one table of operation
// sequences, each checked after every step.

#include "engine/statechart/timer.h"

#include "kestle/thread/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    char op;        // 'a' advance (ms), 's' start (seconds), 'p' pause, 'x' stop
    float value;
    bool elapsed;   // IsElapsed afterwards
    float seconds;  // elapsed seconds afterwards
    float remaining;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(Timer, OperationsOnAnInjectedClock) {
    const Case cases[] = {
        {"never started", {{'a', 500, false, 0.5f, 0}}},
        {"counts down to the end and stays elapsed",
         {{'s', 2, false, 0, 2}, {'a', 1000, false, 1, 1}, {'a', 1000, true, 2, 0}, {'a', 1000, true, 3, 0}}},
        {"zero seconds is elapsed at once", {{'s', 0, true, 0, 0}}},
        {"pause freezes the reading, a second pause keeps the first",
         {{'s', 2, false, 0, 2}, {'a', 500, false, 0.5f, 1.5f}, {'p', 0, false, 0.5f, 1.5f},
          {'a', 5000, false, 0.5f, 1.5f}, {'p', 0, false, 0.5f, 1.5f}}},
        {"start after a pause clears it and starts from now",
         {{'s', 1, false, 0, 1}, {'a', 500, false, 0.5f, 0.5f}, {'p', 0, false, 0.5f, 0.5f},
          {'a', 500, false, 0.5f, 0.5f}, {'s', 1, false, 0, 1}, {'a', 1000, true, 1, 0}}},
        {"paused after the end: remaining stays 0",
         {{'s', 1, false, 0, 1}, {'a', 1500, true, 1.5f, 0}, {'p', 0, true, 1.5f, 0}, {'a', 100, true, 1.5f, 0}}},
        {"start while counting restarts", {{'s', 1, false, 0, 1}, {'a', 800, false, 0.8f, 0.2f}, {'s', 1, false, 0, 1}}},
        {"stop: never elapsed, the reading goes on",
         {{'s', 1, false, 0, 1}, {'x', 0, false, 0, 1}, {'a', 2000, false, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System::Clock clock;
        clock.Advance(1000.0f); // a clock that has run for a while
        Timer timer(&clock);
        if (c.steps.front().op != 's')
            timer.Start(0.0f), timer.Stop(); // start tick = now, not running
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (s.op) {
            case 'a': clock.Advance(s.value); break;
            case 's': timer.Start(s.value); break;
            case 'p': timer.Pause(); break;
            case 'x': timer.Stop(); break;
            }
            EXPECT_EQ(timer.IsElapsed(), s.elapsed);
            EXPECT_NEAR(timer.GetElapsedSeconds(), s.seconds, 1e-4);
            EXPECT_NEAR(timer.GetRemainingSeconds(), s.remaining, 1e-4);
        }
    }
}

TEST(Timer, WithoutAClockTheReadingIsZero) {
    Timer timer;
    timer.Start(1.0f);
    EXPECT_EQ(timer.GetStartTick(), 0u);
    EXPECT_EQ(timer.GetEndTick(), 30000u);
    EXPECT_FALSE(timer.IsElapsed());
    EXPECT_FLOAT_EQ(timer.GetRemainingSeconds(), 1.0f);
}

} // namespace
