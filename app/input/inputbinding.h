#pragma once
// The binding of one pad control to one device control, and the 24 bindings of
// an input map.

#include <cstdint>

constexpr uint32_t kInputNameLength = 260;

struct InputBinding {
    // Device kinds.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kKeyboardKey = 1;
    static constexpr int32_t kMouseButton = 2;
    static constexpr int32_t kGameController = 3;
    // Controller controls; keyboard and mouse bindings carry kButton.
    static constexpr int32_t kButton = 1;
    static constexpr int32_t kPovDirection = 2;
    static constexpr int32_t kAxisX = 3;
    static constexpr int32_t kAxisY = 4;
    static constexpr int32_t kAxisZ = 5;
    static constexpr int32_t kRotationX = 6;
    static constexpr int32_t kRotationY = 7;
    static constexpr int32_t kRotationZ = 8;
    static constexpr int32_t kSlider = 9;

    static bool IsAxisOrSlider(int32_t control) { return control >= kAxisX && control <= kSlider; }

    int32_t device = kNone;
    int32_t control = kButton;
    int32_t index = 0;
    char16_t name[kInputNameLength] = {};
};

struct InputMap {
    // The sixteen buttons in Pad::PadButton order come first.
    enum Slot : int32_t {
        LeftStickUp = 16,
        LeftStickDown,
        LeftStickLeft,
        LeftStickRight,
        RightStickUp,
        RightStickDown,
        RightStickLeft,
        RightStickRight,
        NbBindings
    };
    static constexpr int32_t kButtonBindings = 16;

    // The keys under which the settings file stores a map, in slot order.
    static const char* GetBindingName(int32_t slot);

    InputBinding bindings[NbBindings];
};
