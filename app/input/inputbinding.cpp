#include "app/input/inputbinding.h"

namespace {
constexpr const char* kBindingNames[InputMap::NbBindings] = {
    "Button1",        "Button2",        "Button3",        "Button4",       "PadDown",        "PadLeft",
    "PadUp",          "PadRight",       "Select",         "Start",         "ShoulderLeft1",  "ShoulderLeft2",
    "ShoulderRight1", "ShoulderRight2", "StickLeft",      "StickRight",    "LeftStickUp",    "LeftStickDown",
    "LeftStickLeft",  "LeftStickRight", "RightStickUp",   "RightStickDown", "RightStickLeft", "RightStickRight"};
}

const char* InputMap::GetBindingName(int32_t slot) {
    return slot >= 0 && slot < NbBindings ? kBindingNames[slot] : nullptr;
}
