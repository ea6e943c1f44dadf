#pragma once
// The keyboard and mouse as one pad; the four keyboard-and-mouse profiles of the
// virtual pad share it. Keys and mouse buttons become pad buttons and sticks through
// the selected profile's map, the mouse drives the right stick for camera look and the
// menu cursor, nine menu keys are tracked apart from any map, and the high-profile
// button can latch on a tap. It owns the two devices.

#include "app/input/inputbinding.h"
#include "app/input/pad.h"
#include "platform/input/inputdevices.h"

class MouseKeyboardPad : public Pad {
public:
    static constexpr int32_t kMouseButtons = 8;
    static constexpr int32_t kKeys = 256;
    // Offset of the first button in the mouse state.
    static constexpr uint32_t kMouseButtonOffset = 12;
    static constexpr int32_t kCursorWidth = 1280;
    static constexpr int32_t kCursorHeight = 720;
    // Seconds under which a press of the toggle button counts as a tap.
    static constexpr float kTapSeconds = 0.5f;

    enum MenuKey : int32_t { MouseLeft = 0, MouseRight, Enter, Backspace, Escape, Up, Down, Left, Right, NbMenuKeys };

    MouseKeyboardPad(Platform::Input::Device* mouse, Platform::Input::Device* keyboard);
    ~MouseKeyboardPad() override;

    void UpdateWithMap(InputMap* map) override;
    void Update() override { UpdateEffects(); }
    bool IsConnected() override { return m_mouse != nullptr && m_keyboard != nullptr; }
    bool CaptureBinding(InputBinding* binding) override;
    virtual bool IsAnyKeyJustPressed(InputMap* map);
    virtual bool IsAnyKeyJustReleased(InputMap* map);

    bool IsMouseLeftJustPressed() override { return MenuKeyJustPressed(MouseLeft); }
    bool IsMouseLeftJustReleased() override { return MenuKeyJustReleased(MouseLeft); }
    bool IsMouseRightJustPressed() override { return MenuKeyJustPressed(MouseRight); }
    bool IsMouseRightJustReleased() override { return MenuKeyJustReleased(MouseRight); }
    int32_t GetMouseWheel() override { return m_wheel; }
    bool IsEnterJustPressed() override { return MenuKeyJustPressed(Enter); }
    bool IsEnterJustReleased() override { return MenuKeyJustReleased(Enter); }
    bool IsBackspaceJustPressed() override { return MenuKeyJustPressed(Backspace); }
    bool IsBackspaceJustReleased() override { return MenuKeyJustReleased(Backspace); }
    bool IsEscapeJustPressed() override { return MenuKeyJustPressed(Escape); }
    bool IsEscapeJustReleased() override { return MenuKeyJustReleased(Escape); }
    bool IsUpJustReleased() override { return MenuKeyJustReleased(Up); }
    bool IsUpJustPressed() override { return MenuKeyJustPressed(Up); }
    bool IsDownJustReleased() override { return MenuKeyJustReleased(Down); }
    bool IsDownJustPressed() override { return MenuKeyJustPressed(Down); }
    bool IsLeftJustReleased() override { return MenuKeyJustReleased(Left); }
    bool IsLeftJustPressed() override { return MenuKeyJustPressed(Left); }
    bool IsRightJustReleased() override { return MenuKeyJustReleased(Right); }
    bool IsRightJustPressed() override { return MenuKeyJustPressed(Right); }

    // Whether the mouse has a fifth button (the "KeyboardMouse5" profile needs one).
    bool HasFifthMouseButton() const { return m_mouseButtonNames[4][0] != 0; }
    // Display name of a bound key or mouse button; empty for anything else.
    void GetControlName(const InputBinding& binding, char16_t* name) const;
    const char16_t* GetMouseButtonName(int32_t i) const { return m_mouseButtonNames[i]; }
    const char16_t* GetKeyName(int32_t code) const { return m_keyNames[code]; }

    Platform::Input::Device* GetMouse() const { return m_mouse; }
    Platform::Input::Device* GetKeyboard() const { return m_keyboard; }
    int32_t GetSensitivity() const { return m_sensitivity; }
    bool IsSetUpDone() const { return m_setUpDone != 0; }

    // The menu cursor (x 0-1279, y 0-719) and the mouse-look flag, read by the UI glue,
    // the cameras and the player code.
    static int32_t GetCursorX();
    static int32_t GetCursorY();
    static void SetCursorPosition(int32_t x, int32_t y);
    static bool IsMouseLookActive();
    static void SetMouseLookActive(bool active);

private:
    bool MenuKeyJustPressed(int32_t key) const { return m_menuKeys[key][0] == 0 && m_menuKeys[key][1] == 1; }
    bool MenuKeyJustReleased(int32_t key) const { return m_menuKeys[key][0] == 1 && m_menuKeys[key][1] == 0; }
    bool IsKeyDown(int32_t code) const { return code >= 0 && code < kKeys && (m_keys[code] & 0x80) != 0; }
    bool IsMouseButtonDown(int32_t i) const {
        return i >= 0 && i < kMouseButtons && (m_mouseState.buttons[i] & 0x80) != 0;
    }
    // A key or mouse binding that is down now.
    bool IsBindingDown(const InputBinding& binding) const;
    // Reads the device; on failure acquires it again while it answers "input lost".
    static bool ReadDevice(Platform::Input::Device* device, uint32_t size, void* data);
    void MapButtons(const InputMap& map);
    void TapToToggle();
    void MoveCursor();

    Platform::Input::Device* m_mouse;
    Platform::Input::Device* m_keyboard;
    char16_t m_mouseButtonNames[kMouseButtons][kInputNameLength];
    char16_t m_keyNames[kKeys][kInputNameLength];
    int32_t m_wheel = 0;
    int32_t m_toggleButton = ShoulderRight1;
    float m_holdTime = 0.0f;
    uint8_t m_toggleLatch = 0;
    Platform::Input::MouseState m_mouseState = {};
    Platform::Input::MouseState m_previousMouseState = {};
    uint8_t m_keys[kKeys] = {};
    uint8_t m_previousKeys[kKeys] = {};
    uint8_t m_menuKeys[NbMenuKeys][2] = {}; // previous, current
    uint8_t m_setUpDone = 0;
    int32_t m_sensitivity = 10;
};
