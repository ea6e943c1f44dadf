#include "engine/statechart/timer.h"

#include "camera/cameraproxy.h"
#include "kestle/thread/clock.h"

uint64_t Timer::CurrentTick() const { return m_clock ? m_clock->GetTotalTicks() : 0; }

void Timer::Start(float seconds) {
    m_startTick = CurrentTick();
    m_endTick = m_startTick + uint64_t(int64_t(seconds * float(System::Clock::kTicksPerSecond)));
    m_pausedTick = 0;
    m_running = true;
}

void Timer::Pause() {
    if (m_pausedTick == 0)
        m_pausedTick = CurrentTick();
}

bool Timer::IsElapsed() const { return m_running && Reading() >= m_endTick; }

float Timer::GetElapsedSeconds() const {
    return float(double(int64_t(Reading() - m_startTick)) / double(System::Clock::kTicksPerSecond));
}

float Timer::GetRemainingSeconds() const {
    const uint64_t now = Reading();
    if (now >= m_endTick)
        return 0.0f;
    return float(double(m_endTick - now) / double(System::Clock::kTicksPerSecond));
}

float Timer::GetCameraSeconds() {
    CameraProxy* proxy = CameraProxy::GetInstance();
    const Timer timer(proxy ? proxy->GetClock() : nullptr);
    return timer.GetElapsedSeconds();
}
