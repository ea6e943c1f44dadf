#include "app/input/mousekeyboardpad.h"

#include "app/input/keycodes.h"
#include "app/inputsettings.h"
#include "app/mouse.h"
#include "kestle/thread/clock.h"

#include <cstring>

namespace {

// Mouse movement that the right stick takes, in counts per frame.
constexpr int32_t kMouseLookLimitX = 150;
constexpr int32_t kMouseLookLimitY = 100;

int32_t g_menuCursorX = 0;
int32_t g_menuCursorY = 0;
uint8_t g_mouseLookActive = 0;

// Multimedia, power and web keys, and the keys the menus keep, which capture never takes.
bool IsCaptureIgnoredKey(int32_t code) {
    static constexpr uint8_t kIgnored[] = {KeyCode::kEscape, KeyCode::kBackspace, KeyCode::kEnter, KeyCode::kPause, 0x90, 0x99, 0xA0, 0xA1,
                                           0xA2,       0xA4,          0xAE,      0xB0,      0xB2, 0xDE, 0xDF, 0xE3};
    for (uint8_t ignored : kIgnored) {
        if (code == ignored)
            return true;
    }
    return code >= 0xE5 && code <= 0xED;
}

void CopyKeyboardControlName(char16_t* to, const char16_t* from) {
    uint32_t i = 0;
    for (; from[i] && i + 1 < kInputNameLength; ++i)
        to[i] = from[i];
    to[i] = 0;
}

int32_t ClampMouseLook(int32_t value, int32_t limit) { return value < -limit ? -limit : (value > limit ? limit : value); }

// Whether the control is bound in the map to Start, Select or a stick direction.
bool IsKeyReservedInMap(const InputMap* map, int32_t device, int32_t index) {
    if (!map)
        return false;
    for (int32_t slot = 0; slot < InputMap::NbBindings; ++slot) {
        if (slot < InputMap::kButtonBindings && slot != Pad::Start && slot != Pad::Select)
            continue;
        if (map->bindings[slot].device == device && map->bindings[slot].index == index)
            return true;
    }
    return false;
}

} // namespace

MouseKeyboardPad::MouseKeyboardPad(Platform::Input::Device* mouse, Platform::Input::Device* keyboard)
    : m_mouse(mouse), m_keyboard(keyboard) {
    std::memset(m_mouseButtonNames, 0, sizeof(m_mouseButtonNames));
    std::memset(m_keyNames, 0, sizeof(m_keyNames));
    if (m_mouse) {
        m_mouse->EnumObjects(
            [](const Platform::Input::DeviceObject& object, void* user) {
                auto* self = static_cast<MouseKeyboardPad*>(user);
                // Objects outside the eight buttons' offsets have no name slot.
                if (object.type == Platform::Input::ObjectType::kButton && object.offset >= kMouseButtonOffset &&
                    object.offset < kMouseButtonOffset + kMouseButtons)
                    CopyKeyboardControlName(self->m_mouseButtonNames[object.offset - kMouseButtonOffset], object.name);
                return true;
            },
            this);
    }
    if (m_keyboard) {
        m_keyboard->EnumObjects(
            [](const Platform::Input::DeviceObject& object, void* user) {
                auto* self = static_cast<MouseKeyboardPad*>(user);
                if (object.type == Platform::Input::ObjectType::kKey && object.offset < uint32_t(kKeys))
                    CopyKeyboardControlName(self->m_keyNames[object.offset], object.name);
                return true;
            },
            this);
    }
}

MouseKeyboardPad::~MouseKeyboardPad() {
    if (m_mouse)
        m_mouse->Unacquire();
    if (m_keyboard)
        m_keyboard->Unacquire();
    delete m_mouse;
    delete m_keyboard;
}

bool MouseKeyboardPad::ReadDevice(Platform::Input::Device* device, uint32_t size, void* data) {
    if (device->GetDeviceState(size, data) == Platform::Input::kOk)
        return true;
    while (device->Acquire() == Platform::Input::kInputLost) {
    }
    return false;
}

bool MouseKeyboardPad::IsBindingDown(const InputBinding& binding) const {
    if (binding.device == InputBinding::kKeyboardKey)
        return IsKeyDown(binding.index);
    if (binding.device == InputBinding::kMouseButton)
        return IsMouseButtonDown(binding.index);
    return false;
}

void MouseKeyboardPad::UpdateWithMap(InputMap* map) {
    UpdateEffects();
    if (!m_mouse || !m_keyboard)
        return;
    if (!m_setUpDone) {
        m_sensitivity = Mouse::GetSpeed();
        const bool mouseReady =
            m_mouse->SetCooperativeLevel(Platform::Input::kExclusive | Platform::Input::kForeground);
        const bool keyboardReady = mouseReady && m_keyboard->SetCooperativeLevel(Platform::Input::kNonExclusive |
                                                                                 Platform::Input::kForeground |
                                                                                 Platform::Input::kNoWinKey);
        if (!keyboardReady)
            return;
        m_setUpDone = 1;
    }
    std::memcpy(m_previousButtons, m_currentButtons, sizeof(m_currentButtons));
    m_previousMouseState = m_mouseState;

    Platform::Input::MouseState mouse;
    if (!ReadDevice(m_mouse, sizeof(mouse), &mouse))
        return;
    if (Mouse::AreButtonsSwapped()) {
        const uint8_t first = mouse.buttons[0];
        mouse.buttons[0] = mouse.buttons[1];
        mouse.buttons[1] = first;
    }
    m_mouseState = mouse;
    std::memcpy(m_previousKeys, m_keys, sizeof(m_keys));
    uint8_t keys[kKeys];
    if (!ReadDevice(m_keyboard, sizeof(keys), keys))
        return;
    std::memcpy(m_keys, keys, sizeof(keys));

    if (map)
        MapButtons(*map);
    m_wheel = m_mouseState.z;
    for (int32_t i = 0; i < NbButtons; ++i)
        m_analog[i] = m_currentButtons[i] == 1 ? 1.0f : 0.0f;
    UpdateFrameTimes();
    MoveCursor();
}

void MouseKeyboardPad::MapButtons(const InputMap& map) {
    for (int32_t i = 0; i < InputMap::kButtonBindings; ++i) {
        const InputBinding& binding = map.bindings[i];
        if (binding.device == InputBinding::kKeyboardKey) {
            // Alt+Tab leaves the game: the Tab of it presses nothing.
            if (binding.index == KeyCode::kTab && IsKeyDown(KeyCode::kLeftAlt))
                continue;
            m_currentButtons[i] = IsKeyDown(binding.index) ? 1 : 0;
        } else if (binding.device == InputBinding::kMouseButton) {
            m_currentButtons[i] = IsMouseButtonDown(binding.index) ? 1 : 0;
        } else {
            m_currentButtons[i] = 0;
        }
    }

    const bool menuStates[NbMenuKeys] = {IsMouseButtonDown(0),
                                         IsMouseButtonDown(1),
                                         IsKeyDown(KeyCode::kEnter) || IsKeyDown(KeyCode::kPadEnter),
                                         IsKeyDown(KeyCode::kBackspace),
                                         IsKeyDown(KeyCode::kEscape) && !IsKeyDown(KeyCode::kLeftAlt),
                                         IsKeyDown(KeyCode::kUp),
                                         IsKeyDown(KeyCode::kDown),
                                         IsKeyDown(KeyCode::kLeft),
                                         IsKeyDown(KeyCode::kRight)};
    for (int32_t k = 0; k < NbMenuKeys; ++k) {
        m_menuKeys[k][0] = m_menuKeys[k][1];
        m_menuKeys[k][1] = menuStates[k] ? 1 : 0;
    }

    const InputBinding* b = map.bindings;
    float x = 0.0f;
    float y = 0.0f;
    if (IsBindingDown(b[InputMap::LeftStickUp]))
        y += 1.0f;
    if (IsBindingDown(b[InputMap::LeftStickDown]))
        y -= 1.0f;
    if (IsBindingDown(b[InputMap::LeftStickLeft]))
        x -= 1.0f;
    if (IsBindingDown(b[InputMap::LeftStickRight]))
        x += 1.0f;
    m_sticks[Pad::Left] = zefVector4::Set(x, y, 0.0f, 0.0f);
    ApplyStickDeadZone();

    x = 0.0f;
    y = 0.0f;
    const int32_t rightSlots[4] = {InputMap::RightStickLeft, InputMap::RightStickRight, InputMap::RightStickUp,
                                   InputMap::RightStickDown};
    const float rightX[4] = {-1.0f, 1.0f, 0.0f, 0.0f};
    const float rightY[4] = {0.0f, 0.0f, 1.0f, -1.0f};
    for (int32_t d = 0; d < 4; ++d) {
        if (!IsBindingDown(b[rightSlots[d]]))
            continue;
        x += rightX[d];
        y += rightY[d];
        g_mouseLookActive = 0;
    }
    if (x != 0.0f || y != 0.0f) {
        m_sticks[Pad::Right] = zefVector4::Set(x, y, 0.0f, 0.0f);
        ApplyStickDeadZone();
    } else {
        if (m_mouseState.x != 0 || m_mouseState.y != 0)
            g_mouseLookActive = 1;
        m_sticks[Pad::Right] = zefVector4::Set(float(ClampMouseLook(m_mouseState.x, kMouseLookLimitX)),
                                               -float(ClampMouseLook(m_mouseState.y, kMouseLookLimitY)), 0.0f, 0.0f);
    }
    if (InputSettings::GetHighProfileToggle())
        TapToToggle();
}

void MouseKeyboardPad::TapToToggle() {
    const int32_t b = m_toggleButton;
    if (m_currentButtons[b] == 1) {
        const System::Clock* clock = System::GetGlobalClock();
        m_holdTime += clock ? clock->GetStepSeconds() : 0.0f;
    } else {
        if (m_holdTime > 0.0f && m_holdTime < kTapSeconds)
            m_toggleLatch = m_toggleLatch ? 0 : 1;
        m_holdTime = 0.0f;
    }
    if (m_toggleLatch)
        m_currentButtons[b] = 1;
}

void MouseKeyboardPad::MoveCursor() {
    if (m_mouseState.x != 0) {
        g_menuCursorX += (m_mouseState.x * m_sensitivity) / 10;
        g_menuCursorX = g_menuCursorX <= 0 ? 0 : (g_menuCursorX >= kCursorWidth - 1 ? kCursorWidth - 1 : g_menuCursorX);
    }
    if (m_mouseState.y != 0) {
        g_menuCursorY += (m_mouseState.y * m_sensitivity) / 10;
        g_menuCursorY = g_menuCursorY <= 0 ? 0 : (g_menuCursorY >= kCursorHeight - 1 ? kCursorHeight - 1 : g_menuCursorY);
    }
}

bool MouseKeyboardPad::CaptureBinding(InputBinding* binding) {
    if (!binding)
        return false;
    for (int32_t i = 0; i < kMouseButtons; ++i) {
        if (IsMouseButtonDown(i)) {
            binding->device = InputBinding::kMouseButton;
            binding->index = i;
            return true;
        }
    }
    for (int32_t code = 0; code < kKeys; ++code) {
        if (IsKeyDown(code) && !IsCaptureIgnoredKey(code)) {
            binding->device = InputBinding::kKeyboardKey;
            binding->index = code;
            return true;
        }
    }
    return false;
}

bool MouseKeyboardPad::IsAnyKeyJustPressed(InputMap* map) {
    for (int32_t i = 0; i < kMouseButtons; ++i) {
        const bool pressed = (m_mouseState.buttons[i] & 0x80) && !(m_previousMouseState.buttons[i] & 0x80);
        if (pressed && !IsKeyReservedInMap(map, InputBinding::kMouseButton, i))
            return true;
    }
    for (int32_t code = 0; code < kKeys; ++code) {
        if (code == KeyCode::kEscape || code == KeyCode::kPause)
            continue;
        const bool pressed = (m_keys[code] & 0x80) && !(m_previousKeys[code] & 0x80);
        if (pressed && !IsKeyReservedInMap(map, InputBinding::kKeyboardKey, code))
            return true;
    }
    return false;
}

bool MouseKeyboardPad::IsAnyKeyJustReleased(InputMap* map) {
    for (int32_t i = 0; i < kMouseButtons; ++i) {
        const bool released = !(m_mouseState.buttons[i] & 0x80) && (m_previousMouseState.buttons[i] & 0x80);
        if (released && !IsKeyReservedInMap(map, InputBinding::kMouseButton, i))
            return true;
    }
    for (int32_t code = 0; code < kKeys; ++code) {
        if (code == KeyCode::kEscape || code == KeyCode::kPause)
            continue;
        const bool released = !(m_keys[code] & 0x80) && (m_previousKeys[code] & 0x80);
        if (released && !IsKeyReservedInMap(map, InputBinding::kKeyboardKey, code))
            return true;
    }
    return false;
}

void MouseKeyboardPad::GetControlName(const InputBinding& binding, char16_t* name) const {
    if (binding.device == InputBinding::kMouseButton && binding.index >= 0 && binding.index < kMouseButtons)
        CopyKeyboardControlName(name, m_mouseButtonNames[binding.index]);
    else if (binding.device == InputBinding::kKeyboardKey && binding.index >= 0 && binding.index < kKeys)
        CopyKeyboardControlName(name, m_keyNames[binding.index]);
    else
        name[0] = 0;
}

int32_t MouseKeyboardPad::GetCursorX() { return g_menuCursorX; }
int32_t MouseKeyboardPad::GetCursorY() { return g_menuCursorY; }
void MouseKeyboardPad::SetCursorPosition(int32_t x, int32_t y) {
    g_menuCursorX = x;
    g_menuCursorY = y;
}
bool MouseKeyboardPad::IsMouseLookActive() { return g_mouseLookActive != 0; }
void MouseKeyboardPad::SetMouseLookActive(bool active) { g_mouseLookActive = active ? 1 : 0; }
