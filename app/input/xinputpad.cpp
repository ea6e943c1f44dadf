#include "app/input/xinputpad.h"

#include "platform/input/inputdevices.h"

#include <cstring>

namespace {

struct XInputButtonBit {
    int32_t button;
    uint16_t bit;
};
constexpr XInputButtonBit kXInputButtons[] = {
    {Pad::Button1, 0x1000},        {Pad::Button2, 0x4000},    {Pad::Button3, 0x8000},   {Pad::Button4, 0x2000},
    {Pad::ShoulderLeft2, 0x0100},  {Pad::ShoulderRight2, 0x0200}, {Pad::StickLeft, 0x0040}, {Pad::StickRight, 0x0080},
    {Pad::PadUp, 0x0001},          {Pad::PadDown, 0x0002},    {Pad::PadLeft, 0x0004},   {Pad::PadRight, 0x0008},
    {Pad::Select, 0x0020},         {Pad::Start, 0x0010},
};
constexpr float kXInputThumbScale = 1.0f / 32767.0f;
constexpr float kXInputTriggerScale = 1.0f / 255.0f;
constexpr float kXInputMotorScale = 65535.0f;

uint16_t XInputMotorSpeed(float value) {
    const float speed = value * kXInputMotorScale;
    return speed <= 0.0f ? 0 : (speed >= kXInputMotorScale ? 65535 : uint16_t(speed));
}

} // namespace

void XInputPad::Update() {
    UpdateEffects();
    std::memcpy(m_previousButtons, m_currentButtons, sizeof(m_currentButtons));
    Platform::Input::XInputState state;
    const bool connected = m_input && m_input->XInputGetState(m_userIndex, &state) == 0;
    m_justDisconnected = m_connected && !connected ? 1 : 0;
    m_justConnected = !m_connected && connected ? 1 : 0;
    m_connected = connected ? 1 : 0;
    if (!connected) {
        Reset();
        return;
    }
    const Platform::Input::XInputGamepad& g = state.gamepad;
    m_sticks[Pad::Left] = zefVector4::Set(float(g.thumbLX) * kXInputThumbScale, float(g.thumbLY) * kXInputThumbScale, 0.0f, 0.0f);
    m_sticks[Pad::Right] = zefVector4::Set(float(g.thumbRX) * kXInputThumbScale, float(g.thumbRY) * kXInputThumbScale, 0.0f, 0.0f);
    for (const XInputButtonBit& b : kXInputButtons) {
        m_currentButtons[b.button] = (g.buttons & b.bit) ? 1 : 0;
        m_analog[b.button] = m_currentButtons[b.button] ? 1.0f : 0.0f;
    }
    m_currentButtons[ShoulderLeft1] = g.leftTrigger > kTriggerThreshold ? 1 : 0;
    m_currentButtons[ShoulderRight1] = g.rightTrigger > kTriggerThreshold ? 1 : 0;
    m_analog[ShoulderLeft1] = float(g.leftTrigger) * kXInputTriggerScale;
    m_analog[ShoulderRight1] = float(g.rightTrigger) * kXInputTriggerScale;

    Platform::Input::XInputVibration vibration;
    if (!IsVibrationSuppressed()) {
        vibration.leftMotorSpeed = XInputMotorSpeed(m_motors[0]);
        vibration.rightMotorSpeed = XInputMotorSpeed(m_motors[1]);
    }
    m_input->XInputSetState(m_userIndex, vibration);
    ApplyStickDeadZone();
    UpdateFrameTimes();
}
