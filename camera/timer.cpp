#include "camera/timer.h"

#include "camera/cameraproxy.h"
#include "kestle/thread/clock.h"

uint64_t Timer::CurrentTick() const { return m_clock ? m_clock->GetTotalTicks() : 0; }

void Timer::Start() {
    m_startTick = CurrentTick();
    m_endTick = ~uint64_t(0);
    m_pausedTick = 0;
    m_running = true;
}

void Timer::Pause() {
    m_pausedTick = CurrentTick();
    m_running = false;
}

float Timer::GetElapsedSeconds() const {
    const uint64_t now = m_pausedTick ? m_pausedTick : CurrentTick();
    return float(double(int64_t(now - m_startTick)) / double(System::Clock::kTicksPerSecond));
}

float Timer::GetCameraSeconds() {
    CameraProxy* proxy = CameraProxy::GetInstance();
    const Timer timer(proxy ? proxy->GetClock() : nullptr);
    return timer.GetElapsedSeconds();
}
