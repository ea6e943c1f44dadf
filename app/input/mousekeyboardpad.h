#pragma once
// The keyboard and mouse as one pad; the four keyboard-and-mouse profiles of the
// virtual pad share it. It owns the two devices.

#include "app/input/pad.h"

namespace Platform::Input {
class Device;
}

class MouseKeyboardPad : public Pad {
public:
    MouseKeyboardPad(Platform::Input::Device* mouse, Platform::Input::Device* keyboard);
    ~MouseKeyboardPad() override;

    bool IsConnected() override { return m_mouse != nullptr && m_keyboard != nullptr; }
    virtual bool IsAnyKeyJustPressed(InputMap* map);
    virtual bool IsAnyKeyJustReleased(InputMap* map);

    // Display name of a bound key or mouse button (empty until the key tables exist).
    void GetControlName(const InputBinding& binding, char16_t* name) const;

    Platform::Input::Device* GetMouse() const { return m_mouse; }
    Platform::Input::Device* GetKeyboard() const { return m_keyboard; }

private:
    Platform::Input::Device* m_mouse;
    Platform::Input::Device* m_keyboard;
};
