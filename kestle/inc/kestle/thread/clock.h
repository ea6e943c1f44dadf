#pragma once
// Engine time: a clock turns step durations in milliseconds into a 64-bit count of
// ticks at 30000 per second. Clocks form trees: advancing a clock advances its
// children, by its own (held and scaled) step or, for a child that follows real
// time, by the last real step.

#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>

namespace System {

class Clock {
public:
    static constexpr uint32_t kTicksPerSecond = 30000;
    static constexpr uint32_t kTicksPerMillisecond = 30;
    // Steps this short (in seconds, either sign) count as no step: rate 0, not real.
    static constexpr float kShortestRealStep = 0.0005f;
    // A scaled step never drops below this many milliseconds.
    static constexpr float kSmallestScaledStep = 0.01f;

    Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Hold and release the clock, from any thread; the next Advance folds them in.
    void Lock();
    void Unlock();

    void Advance(float milliseconds);

    // Under the global clock lock. False when already a child (AddChild) or not a
    // child (RemoveChild); nothing changes then.
    bool AddChild(Clock* child);
    bool RemoveChild(Clock* child);

    uint64_t GetTotalTicks() const { return m_totalTicks; }
    // For time intervals that follow this clock.
    const uint64_t* GetTotalTicksAddress() const { return &m_totalTicks; }
    uint64_t GetTotalMilliseconds() const { return m_totalMilliseconds; }
    float GetStepSeconds() const { return m_stepSeconds; }
    float GetRate() const { return m_rate; }
    float GetLastRealStepSeconds() const { return m_lastRealStepSeconds; }
    uint32_t GetStepCount() const { return m_stepCount; }
    uint32_t GetStepTicks() const { return m_stepTicks; }
    int32_t GetHoldLevel() const { return m_holdLevel; }

    float GetScaleA() const { return m_scaleA; }
    float GetScaleB() const { return m_scaleB; }
    void SetScaleA(float scale) { m_scaleA = scale; }
    void SetScaleB(float scale) { m_scaleB = scale; }
    bool IsScalingEnabled() const { return m_scalingEnabled != 0; }
    void SetScalingEnabled(bool enabled) { m_scalingEnabled = enabled ? 1 : 0; }
    bool FollowsRealTime() const { return m_followsRealTime != 0; }
    void SetFollowsRealTime(bool follows) { m_followsRealTime = follows ? 1 : 0; }
    // The 64-bit value and the byte whose meaning belongs to the clock's users.
    uint64_t GetUserValue() const { return m_userValue; }
    void SetUserValue(uint64_t value) { m_userValue = value; }
    uint8_t GetUserByte() const { return m_userByte; }
    void SetUserByte(uint8_t value) { m_userByte = value; }

    const SmallArray<Clock*>& GetChildren() const { return m_children; }

private:
    uint64_t m_totalTicks = 0;
    uint64_t m_totalMilliseconds = 0;
    uint64_t m_userValue = 0;
    float m_stepSeconds = 0.0f;
    float m_rate = 0.0f;
    float m_lastRealStepSeconds = 0.0f;
    float m_scaleA = 1.0f;
    float m_scaleB = 1.0f;
    uint32_t m_stepCount = 0;
    uint32_t m_stepTicks = 100;
    int32_t m_holdLevel = 0;
    std::atomic<int32_t> m_pendingHoldChange{0};
    uint8_t m_scalingEnabled = 0;
    uint8_t m_userByte = 0;
    uint8_t m_followsRealTime = 0;
    SmallArray<Clock*> m_children;
};

// An interval of engine time. The current tick is the fixed tick when it is not 0,
// else the total ticks of the followed clock.
struct TimeInterval {
    uint64_t startTick = 0;
    uint64_t endTick = 0;
    uint64_t fixedTick = 0;
    const uint64_t* followedTicks = nullptr;

    // Moves the interval (followed clock) or the fixed tick so that the elapsed
    // fraction becomes x. An empty interval, or one with no current tick, is left
    // as it is.
    void SetProgress(float x);
};

// The engine's global clock, created and published by the engine's start-up; null
// before and after.
Clock* GetGlobalClock();
void SetGlobalClock(Clock* clock);

} // namespace System
