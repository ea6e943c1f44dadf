#include "app/input/padvibrationeffect.h"

#include "app/input/pad.h"

void PadVibrationEffect::Update() {
    TimedPadEffect::Update();
    if (m_pad)
        m_pad->RaiseMotor(m_motor, m_intensity);
}
