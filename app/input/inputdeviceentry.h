#pragma once
// One selectable input: a keyboard-and-mouse profile or a game controller.

#include "app/input/inputbinding.h"

#include <cstdint>

class Pad;

struct InputDeviceEntry {
    Pad* device = nullptr; // null: a free entry
    int32_t type = 0;      // a Pad::PadType value
    char16_t name[kInputNameLength] = {};
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    InputMap* map = nullptr; // only for MouseKeyboardPad and PCPad entries
};
