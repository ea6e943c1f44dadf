#pragma once
// A controller read through its user index (0-3); the only pad that drives rumble
// motors. Its controller may come and go: while absent the pad reads as reset.

#include "app/input/pad.h"

namespace Platform::Input {
class Interface;
}

class XInputPad : public Pad {
public:
    // A trigger presses its shoulder button above this value.
    static constexpr uint8_t kTriggerThreshold = 30;

    XInputPad(uint32_t userIndex, Platform::Input::Interface* input) : m_userIndex(userIndex), m_input(input) {}

    void Update() override;
    bool IsConnected() override { return m_connected != 0; }
    uint32_t GetUserIndex() const { return m_userIndex; }
    bool WasJustConnected() const { return m_justConnected != 0; }
    bool WasJustDisconnected() const { return m_justDisconnected != 0; }

private:
    uint32_t m_userIndex;
    Platform::Input::Interface* m_input;
    uint8_t m_connected = 0;
    uint8_t m_justConnected = 0;
    uint8_t m_justDisconnected = 0;
};
