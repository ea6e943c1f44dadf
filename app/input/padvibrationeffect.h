#pragma once
// Runs a pad's motor (0 left, 1 right, 2 both) at least at an intensity until its
// timer runs out; it still acts in the frame in which it finishes.

#include "app/input/timedpadeffect.h"

class PadVibrationEffect : public TimedPadEffect {
public:
    PadVibrationEffect(Pad* pad, int32_t motor, float intensity)
        : TimedPadEffect(pad), m_intensity(intensity), m_motor(motor) {}
    void Update() override;

    float GetIntensity() const { return m_intensity; }
    int32_t GetMotor() const { return m_motor; }

private:
    float m_intensity;
    int32_t m_motor;
};
