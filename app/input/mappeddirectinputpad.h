#pragma once
// A game controller of no fixed layout (model 8), read through an input map the player
// edits; controllers of the fixed-layout models read as their base does. It keeps its
// controls' names for the controls menu.

#include "app/input/directinputpad.h"
#include "app/input/inputbinding.h"

class MappedDirectInputPad : public DirectInputPad {
public:
    static constexpr int32_t kButtons = 128;
    static constexpr int32_t kSliders = 2;
    // An axis capture needs more than this magnitude (0.8 of the range).
    static constexpr float kCaptureThreshold = 26214.4f;

    explicit MappedDirectInputPad(Platform::Input::Device* device);

    void UpdateWithMap(InputMap* map) override;
    bool CaptureBinding(InputBinding* binding) override;
    // Display name of a bound control; empty for anything else.
    void GetControlName(const InputBinding& binding, char16_t* name) const;
    const Platform::Input::JoystickState& GetState() const { return m_state; }

private:
    // A binding's value: a button or hat gives sign (1 or -1), an axis or slider its position.
    float BindingValue(const InputBinding& binding, float sign) const;
    float StickValue(const InputBinding& positive, const InputBinding& negative) const;
    void MappedRead(InputMap* map);

    uint8_t m_setUpDone = 0;
    Platform::Input::JoystickState m_state = {};
    char16_t m_buttonNames[kButtons][kInputNameLength];
    char16_t m_povName[kInputNameLength];
    char16_t m_axisNames[6][kInputNameLength]; // x, y, z, x rotation, y rotation, z rotation
    char16_t m_sliderNames[kSliders][kInputNameLength];
    int32_t m_buttonNameCount = 0;
    int32_t m_sliderNameCount = 0;
};
