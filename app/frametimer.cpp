#include "app/frametimer.h"

#include "app/timebase.h"
#include "kestle/memory/memallochelper.h"

#include "kestle/thread/clock.h"
#include "kestle/thread/frametimerstate.h"
#include "kestle/thread/timing.h"

namespace System {

namespace {

// A step never drops below this many seconds.
constexpr float kShortestStep = 0.0001f;
// Adaptive mode moves to a faster rate after this many frames that kept up.
constexpr uint32_t kGoodFramesBeforeFaster = 10;

float AdaptiveStep(FrameTimerState* state, float measured) {
    uint32_t count = state->rateCount;
    if (count == 0 || count > FrameTimerState::kPeriodSlots)
        count = FrameTimerState::kPeriodSlots;
    if (state->rateIndex >= count)
        state->rateIndex = count - 1;
    if (measured > state->periods[state->rateIndex]) {
        if (state->rateIndex > 0) {
            --state->rateIndex;
            state->goodFrameCount = 0;
        }
    } else if (state->goodFrameCount > kGoodFramesBeforeFaster) {
        if (state->rateIndex + 1 < count)
            ++state->rateIndex;
    } else {
        ++state->goodFrameCount;
    }
    return state->periods[state->rateIndex];
}

float AverageStep(FrameTimerState* state, float measured) {
    if (state->historyPosition >= FrameTimerState::kHistorySize)
        state->historyPosition = 0;
    state->history[state->historyPosition] = measured;
    float sum = 0.0f;
    for (float h : state->history)
        sum += h;
    state->historyPosition = static_cast<uint8_t>((state->historyPosition + 1) % FrameTimerState::kHistorySize);
    return sum / static_cast<float>(FrameTimerState::kHistorySize);
}

} // namespace

void StepFrameTimer(FrameTimerState* state, Clock* clock) {
    if (state == nullptr)
        return;
    // The time base's copy; before the time base is set, the counter's own frequency.
    uint64_t ticksPerMillisecond = GetTimeBase().frameTicksPerMillisecond;
    if (ticksPerMillisecond == 0)
        ticksPerMillisecond = Kestle::GetPerformanceFrequency() / 1000;

    state->previousCounter = state->currentCounter;
    state->currentCounter = Kestle::GetPerformanceCounter();
    const uint64_t measuredTicks = state->currentCounter - state->previousCounter;
    // Pacing: a busy wait until the deadline; the measurement stays the one above.
    while (state->currentCounter < state->nextFrameDeadline) {
        state->previousCounter = state->currentCounter;
        state->currentCounter = Kestle::GetPerformanceCounter();
    }

    // In double throughout: sub-millisecond parts of the measurement count.
    float measured = 0.0f;
    if (ticksPerMillisecond != 0)
        measured = static_cast<float>(static_cast<double>(measuredTicks) / static_cast<double>(ticksPerMillisecond) /
                                      1000.0);

    float step;
    switch (state->mode) {
    case FrameTimerState::kModeFixed:
        // A rate of 0 or less has no period; the measured step stands in.
        step = state->fixedRate > 0.0f ? 1.0f / state->fixedRate : measured;
        break;
    case FrameTimerState::kModeAdaptive: step = AdaptiveStep(state, measured); break;
    case FrameTimerState::kModeMeasured:
        step = measured > state->periods[0] ? state->periods[0] : measured;
        break;
    case FrameTimerState::kModeAverage: step = AverageStep(state, measured); break;
    default: step = measured; break;
    }

    if (!(static_cast<double>(step) >= 0.0001))
        step = kShortestStep;
    // Keeps the conversions below defined whatever a caller set as rates.
    constexpr float kLongestStep = 3600.0f;
    if (step > kLongestStep)
        step = kLongestStep;
    state->totalTime += static_cast<uint64_t>(step * 100000.0f);

    const float milliseconds = step * 1000.0f;
    if (clock != nullptr)
        clock->Advance(milliseconds);

    if (state->mode == FrameTimerState::kModeFixed || state->mode == FrameTimerState::kModeAdaptive ||
        state->mode == FrameTimerState::kModeAverage)
        state->nextFrameDeadline =
            state->currentCounter + static_cast<uint64_t>(milliseconds) * ticksPerMillisecond;
}

void StepFrameTimer() { StepFrameTimer(GetFrameTimerState(), GetGlobalClock()); }

void SetFrameTimerFixedRate(float framesPerSecond) {
    if (FrameTimerState* state = GetFrameTimerState())
        state->fixedRate = framesPerSecond;
}

float GetFrameTimerFixedRate() {
    FrameTimerState* state = GetFrameTimerState();
    return state != nullptr ? state->fixedRate : 0.0f;
}

void SetFrameTimerMode(uint32_t mode) {
    if (FrameTimerState* state = GetFrameTimerState())
        state->mode = mode;
}

uint32_t GetFrameTimerMode() {
    FrameTimerState* state = GetFrameTimerState();
    return state != nullptr ? state->mode : 0;
}

uint64_t GetFrameTimerTotalTime() {
    FrameTimerState* state = GetFrameTimerState();
    return state != nullptr ? state->totalTime : 0;
}

uint64_t GetFrameTimerCounter() {
    FrameTimerState* state = GetFrameTimerState();
    return state != nullptr ? state->currentCounter : 0;
}

uint64_t GetFrameTimerLastFrameTicks() {
    FrameTimerState* state = GetFrameTimerState();
    return state != nullptr ? state->currentCounter - state->previousCounter : 0;
}

namespace {

FrameTimer* g_frameTimer = nullptr;

} // namespace

void FrameTimer::Update() { StepFrameTimer(&m_state, GetGlobalClock()); }

FrameTimer* CreateFrameTimer() {
    g_frameTimer = Memory::NewObject<FrameTimer>(nullptr);
    SetFrameTimerState(g_frameTimer ? &g_frameTimer->GetState() : nullptr);
    return g_frameTimer;
}

void DestroyFrameTimer() {
    FrameTimer* timer = g_frameTimer;
    g_frameTimer = nullptr;
    if (timer && GetFrameTimerState() == &timer->GetState())
        SetFrameTimerState(nullptr);
    Memory::DeleteObject(timer);
}

FrameTimer* GetFrameTimer() { return g_frameTimer; }

void UpdateFrameTimer() {
    if (g_frameTimer)
        g_frameTimer->Update();
}

} // namespace System
