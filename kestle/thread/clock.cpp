#include "kestle/thread/clock.h"

#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"

#include <cmath>

namespace System {

namespace {

// One lock for every clock tree. Created on first use and never destroyed, since
// clocks may be advanced until the process ends.
Kestle::CriticalSection* GlobalClockLock() {
    static Kestle::CriticalSection* lock = new Kestle::CriticalSection();
    return lock;
}

std::atomic<Clock*> g_globalClock{nullptr};

// Truncates toward zero, saturating where the value leaves the 32-bit range.
int32_t TruncateTicks(double ticks) {
    if (!(ticks > -2147483648.0))
        return ticks != ticks ? 0 : INT32_MIN;
    if (!(ticks < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(ticks);
}

} // namespace

Clock::Clock() = default;

void Clock::Lock() { m_pendingHoldChange.fetch_add(1, std::memory_order_acq_rel); }

void Clock::Unlock() { m_pendingHoldChange.fetch_sub(1, std::memory_order_acq_rel); }

void Clock::Advance(float milliseconds) {
    if (std::fabs(m_stepSeconds) > kShortestRealStep)
        m_lastRealStepSeconds = m_stepSeconds;
    m_holdLevel += m_pendingHoldChange.exchange(0, std::memory_order_acq_rel);

    float step;
    if (m_holdLevel > 0) {
        step = 0.0f;
    } else if (m_scalingEnabled) {
        step = m_scaleB * (m_scaleA * milliseconds);
        if (step < kSmallestScaledStep)
            step = kSmallestScaledStep;
    } else {
        step = milliseconds;
    }

    m_stepSeconds = step / 1000.0f;
    int32_t ticks = TruncateTicks(static_cast<double>(step) * kTicksPerMillisecond + 0.1);
    m_stepTicks = static_cast<uint32_t>(ticks);
    m_rate = std::fabs(m_stepSeconds) <= kShortestRealStep ? 0.0f : 1.0f / m_stepSeconds;

    ++m_stepCount;
    m_totalTicks += static_cast<uint64_t>(static_cast<int64_t>(ticks));
    m_totalMilliseconds = m_totalTicks / kTicksPerMillisecond;

    Kestle::ScopedLock lock(GlobalClockLock());
    for (Clock* child : m_children) {
        if (child->m_followsRealTime)
            child->Advance(m_lastRealStepSeconds * 1000.0f);
        else
            child->Advance(step);
    }
}

bool Clock::AddChild(Clock* child) {
    Kestle::ScopedLock lock(GlobalClockLock());
    if (child == nullptr || child == this || m_children.Contains(child))
        return false;
    uint32_t size = m_children.GetSize();
    return m_children.PushBack(child) != size;
}

bool Clock::RemoveChild(Clock* child) {
    Kestle::ScopedLock lock(GlobalClockLock());
    for (uint32_t i = 0; i < m_children.GetSize(); ++i) {
        if (m_children[i] == child) {
            m_children.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void TimeInterval::SetProgress(float x) {
    int64_t duration = static_cast<int64_t>(endTick - startTick);
    if (duration == 0)
        return; // no fraction of an empty interval exists
    uint64_t current;
    if (fixedTick != 0)
        current = fixedTick;
    else if (followedTicks != nullptr)
        current = *followedTicks;
    else
        return;
    int64_t elapsed = static_cast<int64_t>(current - startTick);
    float d = static_cast<float>(duration);
    float shift = d * (x - static_cast<float>(elapsed) / d);
    if (!(std::fabs(shift) < 9.0e18f))
        return;
    int64_t o = static_cast<int64_t>(shift);
    if (fixedTick != 0) {
        fixedTick += static_cast<uint64_t>(o);
    } else {
        startTick -= static_cast<uint64_t>(o);
        endTick -= static_cast<uint64_t>(o);
    }
}

Clock* GetGlobalClock() { return g_globalClock.load(std::memory_order_acquire); }

void SetGlobalClock(Clock* clock) { g_globalClock.store(clock, std::memory_order_release); }

} // namespace System
