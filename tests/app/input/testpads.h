#pragma once
// Pads with scripted state for the virtual pad's tests.

#include "app/input/inputbinding.h"
#include "app/input/mousekeyboardpad.h"
#include "app/input/pad.h"

#include <cstdint>

namespace InputTest {

// Counts destructions so that tests can see each pad deleted once.
inline int32_t g_deletedPads = 0;

template <typename Base>
class Scripted : public Base {
public:
    template <typename... Args>
    explicit Scripted(Args... args) : Base(args...) {}
    ~Scripted() override { ++g_deletedPads; }

    void UpdateWithMap(InputMap* map) override {
        ++updates;
        lastMap = map;
        Base::UpdateWithMap(map);
    }
    bool CaptureBinding(InputBinding* binding) override {
        if (!captureActive)
            return false;
        binding->device = capture.device;
        binding->control = capture.control;
        binding->index = capture.index;
        return true;
    }
    void SetButton(int32_t button, bool down) { this->m_currentButtons[button] = down ? 1 : 0; }
    // A device read's first step: the current states become the previous ones.
    void ShiftButtons() {
        for (int32_t i = 0; i < Pad::NbButtons; ++i)
            this->m_previousButtons[i] = this->m_currentButtons[i];
    }
    void SetStickRaw(int32_t stick, const zefVector4& v) { this->m_sticks[stick] = v; }
    void SetStick(int32_t stick, float x, float y) { this->m_sticks[stick] = zefVector4::Set(x, y, 0.0f, 0.0f); }

    int32_t updates = 0;
    InputMap* lastMap = nullptr;
    bool captureActive = false;
    InputBinding capture;
};

class TestPad : public Scripted<Pad> {
public:
    bool IsConnected() override { return connected; }
    bool connected = true;
};

class TestKeyboardPad : public Scripted<MouseKeyboardPad> {
public:
    TestKeyboardPad() : Scripted<MouseKeyboardPad>(nullptr, nullptr) {}
    bool IsConnected() override { return true; }
    bool IsEscapeJustPressed() override { return escapePressed; }
    bool IsEscapeJustReleased() override { return escapeReleased; }
    bool IsEnterJustPressed() override { return enterPressed; }
    int32_t GetMouseWheel() override { return wheel; }
    bool IsAnyKeyJustPressed(InputMap* map) override {
        anyKeyMap = map;
        return anyKey;
    }
    bool IsAnyKeyJustReleased(InputMap* map) override {
        anyKeyMap = map;
        return anyKey;
    }

    bool escapePressed = false;
    bool escapeReleased = false;
    bool enterPressed = false;
    bool anyKey = false;
    int32_t wheel = 0;
    InputMap* anyKeyMap = nullptr;
};

} // namespace InputTest
