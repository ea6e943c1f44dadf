#pragma once
// A game controller read through a device of the input layer and an input map.
// It owns the device.

#include "app/input/pad.h"

namespace Platform::Input {
class Device;
}

class MappedDirectInputPad : public Pad {
public:
    explicit MappedDirectInputPad(Platform::Input::Device* device) : m_device(device) {}
    ~MappedDirectInputPad() override;

    // Prepares the device for reading; false when it refuses.
    bool Initialise();
    // The controller's model number; 0 for a controller of no known model.
    int32_t GetModelNumber() const { return m_modelNumber; }

    bool IsConnected() override { return m_device != nullptr; }
    // Display name of a bound control (empty until the control tables exist).
    void GetControlName(const InputBinding& binding, char16_t* name) const;

private:
    Platform::Input::Device* m_device;
    int32_t m_modelNumber = 0;
};
