#pragma once
// Camera time: a timer on a clock, counting the clock's ticks (30000 per second)
// from its start.

#include <cstdint>

namespace System {
class Clock;
}

class Timer {
public:
    Timer() = default;
    explicit Timer(const System::Clock* clock) : m_clock(clock) {}

    // Start tick := the clock's current tick; running.
    void Start();
    void Pause();
    // (paused tick when set, else the clock's current tick) - start tick, in seconds.
    float GetElapsedSeconds() const;

    // Seconds on the camera proxy's clock since it started; 0 without a proxy.
    static float GetCameraSeconds();

private:
    uint64_t CurrentTick() const;

    uint64_t m_startTick = 0;
    uint64_t m_endTick = ~uint64_t(0);
    uint64_t m_pausedTick = 0;
    bool m_running = false;
    const System::Clock* m_clock = nullptr;
};
