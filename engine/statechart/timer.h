#pragma once
// The engine's countdown record: a start and an end tick on a clock (30000
// ticks per second), a paused tick that freezes the reading (0 = not paused)
// and a running flag. Statecharts start, pause and test them; the camera
// reads its seconds through one.

#include <cstdint>

namespace System {
class Clock;
}

class Timer {
public:
    Timer() = default;
    explicit Timer(const System::Clock* clock) : m_clock(clock) {}

    // Start := the clock's current tick, end := start + seconds x 30000; running, not paused.
    void Start(float seconds);
    // Freezes the reading at the current tick; the first pause holds until the next Start.
    void Pause();
    // Not running: IsElapsed answers false until the next Start.
    void Stop() { m_running = false; }
    // Running, and the reading (paused tick when set, else the clock's tick) at or after the end.
    bool IsElapsed() const;
    // (reading - start) in seconds.
    float GetElapsedSeconds() const;
    // (end - reading) in seconds; 0 once the end has passed.
    float GetRemainingSeconds() const;

    // Seconds on the camera proxy's clock since it started; 0 without a proxy.
    static float GetCameraSeconds();

    void SetClock(const System::Clock* clock) { m_clock = clock; }
    const System::Clock* GetClock() const { return m_clock; }
    bool IsRunning() const { return m_running; }
    uint64_t GetStartTick() const { return m_startTick; }
    uint64_t GetEndTick() const { return m_endTick; }
    uint64_t GetPausedTick() const { return m_pausedTick; }

private:
    uint64_t CurrentTick() const;
    uint64_t Reading() const { return m_pausedTick ? m_pausedTick : CurrentTick(); }

    uint64_t m_startTick = 0;
    uint64_t m_endTick = 0;
    uint64_t m_pausedTick = 0;
    bool m_running = false;
    const System::Clock* m_clock = nullptr;
};
