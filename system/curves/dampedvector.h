#pragma once
// A vector that follows its target with a critically damped spring whose
// angular frequency is the bound damping method's first parameter. Camera code
// calls its operations through the base, so the slot order is fixed.

#include "system/math/vector4.h"

class DampingMethod;

class alignas(16) DampedVector {
public:
    DampedVector() = default;
    DampedVector(const DampedVector&) = delete;
    DampedVector& operator=(const DampedVector&) = delete;
    virtual ~DampedVector() = default;
    virtual void SetTarget(const zefVector4& target) = 0;
    // Advances to the camera clock's time; returns the current value.
    virtual zefVector4 Update() = 0;
    virtual bool IsSettled() const = 0;
    // New target, velocity 0, last time := now.
    virtual void ResetTime(const zefVector4& target) = 0;
    virtual void SnapTo(const zefVector4& value) = 0;

    // current = target = value, at rest, then retargeted to target with the clock's time.
    void Reset(const zefVector4& value, const zefVector4& target);
};

class alignas(16) CriticallyDampedVector final : public DampedVector {
public:
    static constexpr float kEpsilon = 0.00001f;

    void SetTarget(const zefVector4& target) override { m_target = target; }
    zefVector4 Update() override;
    bool IsSettled() const override;
    void ResetTime(const zefVector4& target) override;
    void SnapTo(const zefVector4& value) override;
    // now: seconds on the same clock as the last update.
    virtual zefVector4 UpdateAt(float now);

    // Not owned; null follows the target exactly.
    void SetDampingMethod(const DampingMethod* method) { m_dampingMethod = method; }
    const DampingMethod* GetDampingMethod() const { return m_dampingMethod; }
    const zefVector4& GetValue() const { return m_value; }
    const zefVector4& GetTarget() const { return m_target; }
    const zefVector4& GetVelocity() const { return m_velocity; }
    float GetLastTime() const { return m_lastTime; }
    void SetLastTime(float seconds) { m_lastTime = seconds; }

private:
    zefVector4 m_value = zefVector4::Zero();
    zefVector4 m_target = zefVector4::Zero();
    float m_epsilon = kEpsilon;
    const DampingMethod* m_dampingMethod = nullptr;
    zefVector4 m_velocity = zefVector4::Zero();
    float m_lastTime = 0.0f;
};
