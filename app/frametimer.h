#pragma once
// The engine's frame timer: once per frame on the engine loop it measures the frame
// on the high-resolution counter, waits for the frame's deadline, chooses the step
// by the mode and advances the global clock by it.

#include <cstdint>

namespace System {

class Clock;
struct FrameTimerState;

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
