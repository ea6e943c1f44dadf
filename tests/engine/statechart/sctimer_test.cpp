// The statechart timer on injected clocks: one table of event scenarios, each
// a golden trace of the three regions' states and the timer's ticks.

#include "engine/object/initializer.h"
#include "engine/object/objectmodel.h"
#include "engine/statechart/sctimer.h"
#include "engine/statechart/statechartmanager.h"
#include "kestle/thread/clock.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const System::Clock* g_scTimerTestWorldClock = nullptr;
const System::Clock* ScTimerTestWorldClock() { return g_scTimerTestWorldClock; }

class ScTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScTimer::RegisterStatechart();
        m_oldGlobal = System::GetGlobalClock();
        System::SetGlobalClock(&global);
        global.Advance(1000.0f); // tick 30000: a pause at tick 0 would read as no pause
        world.Advance(2000.0f);
        other.Advance(5000.0f);
        g_scTimerTestWorldClock = nullptr;
        ScTimer::SetWorldClockQuery(&ScTimerTestWorldClock);
    }
    void TearDown() override {
        ScTimer::SetWorldClockQuery(nullptr);
        System::SetGlobalClock(m_oldGlobal);
        ScTimer::UnregisterStatechart();
    }

    // "Idle Live NotWatching" style: the active leaf of each region.
    static std::string Configuration(const ScTimer& timer) {
        if (!timer.IsRunning())
            return "stopped";
        std::string out;
        for (const char* name : {"Counting", "Idle", "Live", "Frozen", "NotWatching", "Watching"}) {
            for (const StatechartStateDesc* state : timer.GetDesc()->States)
                if (state->Id == Crc32::HashString(name) && timer.IsStateActive(state->Index))
                    out += out.empty() ? name : std::string(" ") + name;
        }
        return out;
    }

    System::Clock global, world, other;
    System::Clock* m_oldGlobal = nullptr;
};

TEST_F(ScTimerTest, DescriptionHasElevenStatesTenTransitionsAndFiveEvents) {
    StatechartDesc* desc = ScTimer::GetDesc();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->StateCount, 11u);
    EXPECT_EQ(desc->Root->Id, ScTimer::kClassID);
    uint32_t transitions = 0, reactions = 0;
    for (const StatechartStateDesc* state : desc->States) {
        transitions += state->Transitions.GetSize();
        reactions += state->Reactions.GetSize();
    }
    EXPECT_EQ(transitions, 10u);
    EXPECT_EQ(reactions, 1u);
    EXPECT_EQ(ScTimer::TriggerStop, ScTimer::TriggerStart + 1);
    EXPECT_EQ(ScTimer::TimerUpdate, ScTimer::TriggerStart + 4);
    // A second registration changes nothing.
    const uint32_t start = ScTimer::TriggerStart;
    ScTimer::RegisterStatechart();
    EXPECT_EQ(ScTimer::GetDesc(), desc);
    EXPECT_EQ(ScTimer::TriggerStart, start);
}

TEST_F(ScTimerTest, ScenariosOnInjectedClocks) {
    struct Step {
        char op;      // s: Start  e: post event  a: advance the bound clock (ms)  w: advance the other clock
                      // t: set StartTime (seconds)  c: replace the world clock by the other clock
        const char* event;
        float value;
    };
    struct Case {
        const char* name;
        bool worldClock; // a world exists at start
        std::vector<Step> steps;
        const char* golden; // after each step: configuration; running/paused/end ticks relative to start
    };
    const Case cases[] = {
        {"StartTime 0 elapses at the first update",
         false,
         {{'s', "", 0}, {'e', "TriggerStart", 0}, {'e', "TimerUpdate", 0}},
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"},
        {"update while not watching does nothing, even past the end",
         false,
         {{'t', "", 1}, {'s', "", 0}, {'e', "TriggerStart", 0}, {'e', "TriggerStop", 0}, {'a', "", 2000},
          {'e', "TimerUpdate", 0}},
         "stopped | idle end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live NotWatching | run end=30000 paused=-\n"
         "Counting Live NotWatching | run end=30000 paused=-\n"
         "Counting Live NotWatching | run end=30000 paused=-\n"},
        {"start while counting keeps the countdown and watches again",
         false,
         {{'t', "", 1}, {'s', "", 0}, {'e', "TriggerStart", 0}, {'a', "", 500}, {'e', "TriggerStop", 0},
          {'e', "TriggerStart", 0}, {'e', "TimerUpdate", 0}, {'a', "", 500}, {'e', "TimerUpdate", 0}},
         "stopped | idle end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live NotWatching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Idle Live NotWatching | run end=30000 paused=-\n"},
        {"pause then start clears the freeze and counts from now",
         false,
         {{'t', "", 1}, {'s', "", 0}, {'e', "TriggerStart", 0}, {'a', "", 300}, {'e', "TriggerPause", 0},
          {'a', "", 1000}, {'e', "TimerUpdate", 0}, {'e', "TriggerStart", 0}},
         "stopped | idle end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Idle Frozen NotWatching | run end=30000 paused=9000\n"
         "Idle Frozen NotWatching | run end=30000 paused=9000\n"
         "Idle Frozen NotWatching | run end=30000 paused=9000\n"
         "Counting Live Watching | run end=69000 paused=-\n"},
        {"two pauses keep the first freeze",
         false,
         {{'t', "", 1}, {'s', "", 0}, {'e', "TriggerStart", 0}, {'a', "", 100}, {'e', "TriggerPause", 0},
          {'a', "", 100}, {'e', "TriggerPause", 0}},
         "stopped | idle end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Idle Frozen NotWatching | run end=30000 paused=3000\n"
         "Idle Frozen NotWatching | run end=30000 paused=3000\n"
         "Idle Frozen NotWatching | run end=30000 paused=3000\n"},
        {"a world clock replaced after start is not followed",
         true,
         {{'t', "", 1}, {'s', "", 0}, {'c', "", 0}, {'e', "TriggerStart", 0}, {'w', "", 5000},
          {'e', "TimerUpdate", 0}, {'a', "", 1000}, {'e', "TimerUpdate", 0}},
         "stopped | idle end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Idle Live NotWatching | run end=0 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Counting Live Watching | run end=30000 paused=-\n"
         "Idle Live NotWatching | run end=30000 paused=-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_scTimerTestWorldClock = c.worldClock ? &world : nullptr;
        System::Clock* bound = c.worldClock ? &world : &global;
        ScTimer timer;
        uint64_t origin = 0;
        std::ostringstream trace;
        for (const Step& step : c.steps) {
            switch (step.op) {
            case 's':
                origin = bound->GetTotalTicks();
                timer.Start();
                EXPECT_EQ(timer.GetTimer().GetClock(), bound);
                break;
            case 'e': {
                const uint32_t id = std::string(step.event) == "TriggerStart"   ? ScTimer::TriggerStart
                                    : std::string(step.event) == "TriggerStop"  ? ScTimer::TriggerStop
                                    : std::string(step.event) == "TriggerPause" ? ScTimer::TriggerPause
                                                                                : ScTimer::TimerUpdate;
                Statechart::SendEvent(&timer, uint16_t(id), nullptr);
                break;
            }
            case 'a':
                bound->Advance(step.value);
                break;
            case 'w':
                other.Advance(step.value);
                break;
            case 't':
                timer.StartTime = step.value;
                break;
            case 'c':
                g_scTimerTestWorldClock = &other;
                break;
            }
            const Timer& t = timer.GetTimer();
            trace << Configuration(timer) << " | " << (t.IsRunning() ? "run" : "idle")
                  << " end=" << int64_t(t.GetEndTick() - origin) << " paused=";
            if (t.GetPausedTick())
                trace << int64_t(t.GetPausedTick() - origin);
            else
                trace << "-";
            trace << "\n";
        }
        EXPECT_EQ(trace.str(), c.golden);
        EXPECT_EQ(timer.GetDispatchDepth(), 0);
        EXPECT_EQ(timer.GetQueuedCount(), 0u);
    }
}

TEST_F(ScTimerTest, NotStartedIgnoresEventsAndDestructionStopsARunningTimer) {
    {
        ScTimer timer;
        Statechart::SendEvent(&timer, uint16_t(ScTimer::TriggerStart), nullptr);
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_FALSE(timer.GetTimer().IsRunning());
        timer.Start();
        EXPECT_TRUE(timer.IsRunning());
    } // the destructor stops it; ASan would see a leaked or stale state object
}

TEST_F(ScTimerTest, CloneCopiesStartTimeIntoANewTimer) {
    Engine::ObjectModel::StartUp();
    ScTimer::RegisterClass();
    {
        ScTimer timer;
        timer.StartTime = 2.5f;
        ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
        auto* copy = static_cast<ScTimer*>(timer.Clone(nullptr));
        Engine::Initializer::PopContext();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetClassID(), ScTimer::kClassID);
        EXPECT_EQ(copy->StartTime, 2.5f);
        EXPECT_EQ(copy->GetDesc(), ScTimer::GetDesc());
        EXPECT_FALSE(copy->IsRunning());
        Object::Delete(copy);
    }
    Engine::ObjectModel::ShutDown();
}

} // namespace
