#pragma once
// A game controller read through a device of the input layer. Six controller models
// have a fixed button layout; the model comes from the vendor and product ids. It owns
// the device.

#include "app/input/pad.h"
#include "platform/input/inputdevices.h"

class DirectInputPad : public Pad {
public:
    static constexpr int32_t kGenericModel = 8;

    explicit DirectInputPad(Platform::Input::Device* device);
    ~DirectInputPad() override;

    // The model of a controller by its ids; 0 for one of no known model.
    static int32_t GetModelForIds(uint16_t vendorId, uint16_t productId);

    // Sets the joystick format, background reading and the axis ranges; false when the
    // device refuses any of them (the input manager then discards the pad).
    bool Initialise();
    // Polls and reads the 272-byte state; a failed poll acquires again and resets the pad.
    bool ReadState(Platform::Input::JoystickState* state);
    // The fixed-layout read.
    void Update() override;
    bool IsConnected() override { return m_device != nullptr; }

    int32_t GetModelNumber() const { return m_model; }

protected:
    int32_t m_model = 0;
    Platform::Input::Device* m_device;
};
