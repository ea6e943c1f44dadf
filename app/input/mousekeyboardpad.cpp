#include "app/input/mousekeyboardpad.h"

#include "app/input/inputbinding.h"
#include "platform/input/inputdevices.h"

MouseKeyboardPad::MouseKeyboardPad(Platform::Input::Device* mouse, Platform::Input::Device* keyboard)
    : m_mouse(mouse), m_keyboard(keyboard) {}

MouseKeyboardPad::~MouseKeyboardPad() {
    delete m_mouse;
    delete m_keyboard;
}

bool MouseKeyboardPad::IsAnyKeyJustPressed(InputMap*) { return false; }
bool MouseKeyboardPad::IsAnyKeyJustReleased(InputMap*) { return false; }

void MouseKeyboardPad::GetControlName(const InputBinding&, char16_t* name) const { name[0] = 0; }
