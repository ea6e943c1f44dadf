#include "system/curves/dampedvector.h"

#include "camera/dampingmethod.h"
#include "engine/statechart/timer.h"

#include <cmath>

void DampedVector::Reset(const zefVector4& value, const zefVector4& target) {
    SnapTo(value);
    ResetTime(target);
}

zefVector4 CriticallyDampedVector::Update() { return UpdateAt(Timer::GetCameraSeconds()); }

bool CriticallyDampedVector::IsSettled() const {
    return zefVector4::Sub(m_value, m_target).Length() < m_epsilon && m_velocity.Length() < m_epsilon;
}

void CriticallyDampedVector::ResetTime(const zefVector4& target) {
    SetTarget(target);
    m_velocity = zefVector4::Zero();
    m_lastTime = Timer::GetCameraSeconds();
}

void CriticallyDampedVector::SnapTo(const zefVector4& value) {
    m_value = value;
    SetTarget(value);
    m_velocity = zefVector4::Zero();
}

zefVector4 CriticallyDampedVector::UpdateAt(float now) {
    const float dt = now - m_lastTime;
    const float omega = m_dampingMethod ? m_dampingMethod->GetFirstParameter() : 0.0f;
    if (!m_dampingMethod || std::fabs(omega) <= 0.001f) {
        m_value = m_target;
    } else if (IsSettled()) {
        SnapTo(m_target);
    } else {
        // Closed-form critically damped step with a rational approximation of exp(-x).
        const float x = omega * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const zefVector4 change = zefVector4::Sub(m_value, m_target);
        const zefVector4 temp = zefVector4::GetScaled(zefVector4::Add(m_velocity, zefVector4::GetScaled(change, omega)), dt);
        m_velocity = zefVector4::GetScaled(zefVector4::Sub(m_velocity, zefVector4::GetScaled(temp, omega)), e);
        m_value = zefVector4::Add(m_target, zefVector4::GetScaled(zefVector4::Add(change, temp), e));
    }
    m_lastTime = now;
    return m_value;
}
