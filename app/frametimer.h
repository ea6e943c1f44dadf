#pragma once
// The engine's frame timer: once per frame on the engine loop it measures the frame
// on the high-resolution counter, waits for the frame's deadline, chooses the step
// by the mode and advances the global clock by it.

#include "kestle/thread/frametimerstate.h"

#include <cstdint>

namespace System {

class Clock;

enum DTMode : int32_t {
    DTMode_Fixed = 0,
    DTMode_RealTimeWithFixedSteps = 1,
    DTMode_RealTime = 2,
    DTMode_Damped = 3,
    DTMode_COUNT = 4,
};

// The one frame timer of the engine loop; its pacing data is the process's
// frame timer state, so the accessors below read the same values.
class FrameTimer {
public:
    FrameTimer() = default;
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Measures, paces and steps the frame, and advances the global clock.
    void Update();
    void SetTargetRate(float framesPerSecond) { m_state.fixedRate = framesPerSecond; }
    DTMode GetMode() const { return static_cast<DTMode>(m_state.mode); }
    void SetMode(DTMode mode) { m_state.mode = static_cast<uint32_t>(mode); }
    // 10-microsecond units.
    uint64_t GetAccumulatedTime() const { return m_state.totalTime; }
    uint64_t GetCurrentTime() const { return m_state.currentCounter; }
    FrameTimerState& GetState() { return m_state; }

private:
    FrameTimerState m_state;
};

// The process's frame timer: created at start-up (null when memory was refused),
// its state published as the frame timer state; destroyed at shutdown.
FrameTimer* CreateFrameTimer();
void DestroyFrameTimer();
FrameTimer* GetFrameTimer();
// Once per frame, from the engine loop's frame start.
void UpdateFrameTimer();

// Steps the one frame timer state and the global clock; nothing without a state.
void StepFrameTimer();
// The same over a given state and clock (the clock may be null).
void StepFrameTimer(FrameTimerState* state, Clock* clock);

// Accessors over the one state; they do nothing (or give 0) without it.
void SetFrameTimerFixedRate(float framesPerSecond);
float GetFrameTimerFixedRate();
void SetFrameTimerMode(uint32_t mode);
uint32_t GetFrameTimerMode();
// 10-microsecond units.
uint64_t GetFrameTimerTotalTime();
uint64_t GetFrameTimerCounter();
// Counter ticks between the last two frames.
uint64_t GetFrameTimerLastFrameTicks();

} // namespace System
