#include "app/input/directinputpad.h"

#include <cstring>

namespace {

struct DirectInputModel {
    uint16_t vendorId;
    uint16_t productId;
    int32_t model;
};
constexpr DirectInputModel kDirectInputModels[] = {
    {0x0925, 0x8866, 1}, {0x0C12, 0x0005, 2}, {0x0E8F, 0x0001, 3}, {0x045E, 0x0289, 4},
    {0x0738, 0x4516, 5}, {0x045E, 0x028E, 6}, {0x6666, 0x0667, 9},
};

// Fixed-layout button sources: a button number, or one of the two trigger axes.
constexpr int32_t kDirectInputFromZ = -1;         // the z axis above its minimum
constexpr int32_t kDirectInputFromRotationZ = -2; // the z rotation axis above its minimum

struct DirectInputFixedLayout {
    int32_t model;
    int32_t face[4]; // Button1-Button4
    // ShoulderLeft1, ShoulderRight1, ShoulderLeft2, ShoulderRight2, Select, Start, StickLeft, StickRight
    int32_t others[8];
};
constexpr DirectInputFixedLayout kDirectInputFixedLayouts[] = {
    {1, {2, 3, 0, 1}, {4, 7, 5, 6, 9, 8, 10, 11}},
    {2, {2, 3, 0, 1}, {4, 5, 6, 7, 9, 11, 8, 10}},
    {3, {2, 3, 0, 1}, {6, 7, 4, 5, 9, 10, 8, 11}},
    {9, {2, 3, 0, 1}, {4, 5, 6, 7, 8, 11, 9, 10}},
    {4, {0, 2, 3, 1}, {kDirectInputFromZ, kDirectInputFromRotationZ, 5, 4, 7, 6, 8, 9}},
    {5, {0, 2, 3, 1}, {10, 11, 5, 4, 7, 6, 8, 9}},
};
constexpr int32_t kDirectInputOtherButtons[8] = {Pad::ShoulderLeft1, Pad::ShoulderRight1, Pad::ShoulderLeft2,
                                      Pad::ShoulderRight2, Pad::Select,        Pad::Start,
                                      Pad::StickLeft,      Pad::StickRight};

constexpr float kDirectInputAxisScale = 1.0f / 32768.0f;

bool IsJoystickButtonDown(const Platform::Input::JoystickState& s, int32_t b) { return (s.buttons[b] & 0x80) != 0; }

} // namespace

DirectInputPad::DirectInputPad(Platform::Input::Device* device) : m_device(device) {
    if (m_device) {
        const uint32_t ids = m_device->GetVendorProductId();
        m_model = GetModelForIds(uint16_t(ids & 0xFFFF), uint16_t(ids >> 16));
    }
}

DirectInputPad::~DirectInputPad() {
    if (m_device)
        m_device->Unacquire();
    delete m_device;
}

int32_t DirectInputPad::GetModelForIds(uint16_t vendorId, uint16_t productId) {
    for (const DirectInputModel& m : kDirectInputModels) {
        if (m.vendorId == vendorId && m.productId == productId)
            return m.model;
    }
    return 0;
}

bool DirectInputPad::Initialise() {
    if (!m_device || !m_device->SetDataFormat(Platform::Input::DataFormat::kJoystick))
        return false;
    if (!m_device->SetCooperativeLevel(Platform::Input::kNonExclusive | Platform::Input::kBackground))
        return false;
    struct RangeWalk {
        Platform::Input::Device* device;
        bool ok;
    } walk{m_device, true};
    m_device->EnumObjects(
        [](const Platform::Input::DeviceObject& object, void* user) {
            auto* w = static_cast<RangeWalk*>(user);
            if (object.type != Platform::Input::ObjectType::kAxis)
                return true;
            w->ok = w->device->SetAxisRange(object.id, Platform::Input::kAxisMinimum, Platform::Input::kAxisMaximum);
            return w->ok;
        },
        &walk);
    return walk.ok;
}

bool DirectInputPad::ReadState(Platform::Input::JoystickState* state) {
    if (!m_device)
        return false;
    if (m_device->Poll() != Platform::Input::kOk) {
        while (m_device->Acquire() == Platform::Input::kInputLost) {
        }
        Reset();
        return false;
    }
    return m_device->GetDeviceState(sizeof(*state), state) == Platform::Input::kOk;
}

void DirectInputPad::Update() {
    UpdateEffects();
    std::memcpy(m_previousButtons, m_currentButtons, sizeof(m_currentButtons));
    Platform::Input::JoystickState s;
    if (!ReadState(&s))
        return;
    const DirectInputFixedLayout* layout = nullptr;
    for (const DirectInputFixedLayout& l : kDirectInputFixedLayouts) {
        if (l.model == m_model)
            layout = &l;
    }
    if (layout) {
        for (int32_t i = 0; i < 4; ++i)
            m_currentButtons[Button1 + i] = IsJoystickButtonDown(s, layout->face[i]) ? 1 : 0;
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t from = layout->others[i];
            bool down;
            if (from == kDirectInputFromZ)
                down = s.z > Platform::Input::kAxisMinimum;
            else if (from == kDirectInputFromRotationZ)
                down = s.rz > Platform::Input::kAxisMinimum;
            else
                down = IsJoystickButtonDown(s, from);
            m_currentButtons[kDirectInputOtherButtons[i]] = down ? 1 : 0;
        }
        const uint32_t pov = s.pov[0];
        bool up, right, down, left;
        if (m_model == 1) {
            // This adapter reports diagonals; each presses both of its directions.
            up = pov == 0 || pov == 4500 || pov == 31500;
            right = pov == 9000 || pov == 4500 || pov == 13500;
            down = pov == 18000 || pov == 13500 || pov == 22500;
            left = pov == 27000 || pov == 22500 || pov == 31500;
        } else if (m_model == 9) {
            up = IsJoystickButtonDown(s, 12);
            right = IsJoystickButtonDown(s, 13);
            down = IsJoystickButtonDown(s, 14);
            left = IsJoystickButtonDown(s, 15);
        } else {
            up = pov == 0;
            right = pov == 9000;
            down = pov == 18000;
            left = pov == 27000;
        }
        m_currentButtons[PadUp] = up ? 1 : 0;
        m_currentButtons[PadRight] = right ? 1 : 0;
        m_currentButtons[PadDown] = down ? 1 : 0;
        m_currentButtons[PadLeft] = left ? 1 : 0;

        m_sticks[Pad::Left] = zefVector4::Set(float(s.x) * kDirectInputAxisScale, -float(s.y) * kDirectInputAxisScale, 0.0f, 0.0f);
        float rx, ry;
        if (m_model == 1 || m_model == 9) {
            rx = float(s.z);
            ry = -float(s.rz);
        } else if (m_model == 2 || m_model == 3) {
            rx = float(s.rz);
            ry = -float(s.z);
        } else {
            rx = float(s.rx);
            ry = -float(s.ry);
        }
        m_sticks[Pad::Right] = zefVector4::Set(rx * kDirectInputAxisScale, ry * kDirectInputAxisScale, 0.0f, 0.0f);
    }
    ApplyStickDeadZone();
    for (int32_t i = 0; i < NbButtons; ++i)
        m_analog[i] = m_currentButtons[i] == 1 ? 1.0f : 0.0f;
    UpdateFrameTimes();
}
