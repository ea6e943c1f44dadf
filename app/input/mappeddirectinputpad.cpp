#include "app/input/mappeddirectinputpad.h"

#include "app/input/inputbinding.h"
#include "platform/input/inputdevices.h"

MappedDirectInputPad::~MappedDirectInputPad() { delete m_device; }

bool MappedDirectInputPad::Initialise() {
    return m_device && m_device->SetDataFormat(Platform::Input::DataFormat::kJoystick);
}

void MappedDirectInputPad::GetControlName(const InputBinding&, char16_t* name) const { name[0] = 0; }
