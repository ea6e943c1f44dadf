#pragma once
// A statechart that counts StartTime seconds on the clock it binds at start
// and posts TriggerElapsed to itself. Three orthogonal regions track whether
// the countdown runs, whether the reading is frozen and whether elapse is
// watched; TimerUpdate, while watching, checks the end.

#include "engine/statechart/statechart.h"
#include "engine/statechart/timer.h"

#include <cstdint>

namespace System {
class Clock;
}

class ScTimer : public Statechart {
    KV_REFLECTED_CLASS(ScTimer)

public:
    static PropertyDescriptor s_properties[];

    // Event ids, 0 until registered.
    static uint32_t TriggerStart;
    static uint32_t TriggerStop;
    static uint32_t TriggerElapsed;
    static uint32_t TriggerPause;
    static uint32_t TimerUpdate;

    // Builds and registers the description once; later calls return at once.
    static void RegisterStatechart();
    // Null until registered.
    static StatechartDesc* GetDesc();
    // Unregisters and frees the description and clears the ids (runtime shutdown, tests).
    static void UnregisterStatechart();

    // The clock of the current world; null when there is no world (the timer
    // then binds to the global engine clock). Installed by the world code.
    using WorldClockQuery = const System::Clock* (*)();
    static void SetWorldClockQuery(WorldClockQuery query);

    ScTimer();
    ~ScTimer() override;
    Object* Clone(Object* destination) const override;

    // Binds the clock and starts the timer with 0 seconds.
    void OnStart() override;

    Timer& GetTimer() { return m_timer; }
    const Timer& GetTimer() const { return m_timer; }

    float StartTime = 0.0f; // seconds

private:
    Timer m_timer;
};
