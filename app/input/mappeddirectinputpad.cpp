#include "app/input/mappeddirectinputpad.h"

#include <cstdlib>
#include <cstring>

namespace {

void CopyPadControlName(char16_t* to, const char16_t* from) {
    uint32_t i = 0;
    for (; from[i] && i + 1 < kInputNameLength; ++i)
        to[i] = from[i];
    to[i] = 0;
}

constexpr float kMappedAxisScale = 1.0f / 32768.0f;

// The axis of a control 3-8 in the state.
int32_t MappedAxisOfControl(const Platform::Input::JoystickState& s, int32_t control) {
    const int32_t axes[6] = {s.x, s.y, s.z, s.rx, s.ry, s.rz};
    return axes[control - InputBinding::kAxisX];
}

} // namespace

MappedDirectInputPad::MappedDirectInputPad(Platform::Input::Device* device) : DirectInputPad(device) {
    if (m_model == 0)
        m_model = kGenericModel;
    std::memset(m_buttonNames, 0, sizeof(m_buttonNames));
    std::memset(m_povName, 0, sizeof(m_povName));
    std::memset(m_axisNames, 0, sizeof(m_axisNames));
    std::memset(m_sliderNames, 0, sizeof(m_sliderNames));
    for (uint32_t& pov : m_state.pov)
        pov = 0xFFFFFFFFu;
    if (!m_device)
        return;
    m_device->EnumObjects(
        [](const Platform::Input::DeviceObject& object, void* user) {
            auto* self = static_cast<MappedDirectInputPad*>(user);
            using Platform::Input::AxisKind;
            using Platform::Input::ObjectType;
            if (object.type == ObjectType::kButton) {
                if (self->m_buttonNameCount < kButtons)
                    CopyPadControlName(self->m_buttonNames[self->m_buttonNameCount++], object.name);
            } else if (object.type == ObjectType::kPov) {
                CopyPadControlName(self->m_povName, object.name);
            } else if (object.type == ObjectType::kAxis) {
                if (object.axis == AxisKind::kSlider) {
                    if (self->m_sliderNameCount < kSliders)
                        CopyPadControlName(self->m_sliderNames[self->m_sliderNameCount++], object.name);
                } else if (object.axis >= AxisKind::kX && object.axis <= AxisKind::kRz) {
                    CopyPadControlName(self->m_axisNames[int32_t(object.axis) - int32_t(AxisKind::kX)], object.name);
                }
            }
            return true;
        },
        this);
}

void MappedDirectInputPad::UpdateWithMap(InputMap* map) {
    if (!m_setUpDone) {
        if (!m_device || !m_device->SetCooperativeLevel(Platform::Input::kNonExclusive | Platform::Input::kForeground))
            return;
        m_setUpDone = 1;
    }
    if (m_model == kGenericModel)
        MappedRead(map);
    else
        Update();
}

float MappedDirectInputPad::BindingValue(const InputBinding& binding, float sign) const {
    const int32_t control = binding.control;
    if (control == InputBinding::kButton)
        return binding.index >= 0 && binding.index < kButtons && (m_state.buttons[binding.index] & 0x80) ? sign : 0.0f;
    if (control == InputBinding::kPovDirection)
        return m_state.pov[0] == uint32_t(binding.index) ? sign : 0.0f;
    if (control >= InputBinding::kAxisX && control <= InputBinding::kRotationZ)
        return float(MappedAxisOfControl(m_state, control)) * kMappedAxisScale;
    if (control == InputBinding::kSlider && binding.index >= 0 && binding.index < kSliders)
        return float(m_state.slider[binding.index]) * kMappedAxisScale;
    return 0.0f;
}

float MappedDirectInputPad::StickValue(const InputBinding& positive, const InputBinding& negative) const {
    float p = BindingValue(positive, 1.0f);
    float n = BindingValue(negative, -1.0f);
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    n = n < -1.0f ? -1.0f : n;
    return n < 0.0f ? p + n : p;
}

void MappedDirectInputPad::MappedRead(InputMap* map) {
    UpdateEffects();
    std::memcpy(m_previousButtons, m_currentButtons, sizeof(m_currentButtons));
    if (!ReadState(&m_state))
        return;
    if (map) {
        for (int32_t i = 0; i < InputMap::kButtonBindings; ++i) {
            const InputBinding& b = map->bindings[i];
            bool down = false;
            if (b.control == InputBinding::kButton)
                down = b.index >= 0 && b.index < kButtons && (m_state.buttons[b.index] & 0x80);
            else if (b.control == InputBinding::kPovDirection)
                down = m_state.pov[0] == uint32_t(b.index);
            m_currentButtons[i] = down ? 1 : 0;
        }
        const InputBinding* b = map->bindings;
        m_sticks[Pad::Left] = zefVector4::Set(StickValue(b[InputMap::LeftStickRight], b[InputMap::LeftStickLeft]),
                                              -StickValue(b[InputMap::LeftStickDown], b[InputMap::LeftStickUp]),
                                              0.0f, 0.0f);
        m_sticks[Pad::Right] = zefVector4::Set(StickValue(b[InputMap::RightStickRight], b[InputMap::RightStickLeft]),
                                               -StickValue(b[InputMap::RightStickDown], b[InputMap::RightStickUp]),
                                               0.0f, 0.0f);
        ApplyStickDeadZone();
    }
    for (int32_t i = 0; i < NbButtons; ++i)
        m_analog[i] = m_currentButtons[i] == 1 ? 1.0f : 0.0f;
    UpdateFrameTimes();
}

bool MappedDirectInputPad::CaptureBinding(InputBinding* binding) {
    if (!binding)
        return false;
    for (int32_t i = 0; i < kButtons; ++i) {
        if (m_state.buttons[i] & 0x80) {
            binding->device = InputBinding::kGameController;
            binding->control = InputBinding::kButton;
            binding->index = i;
            return true;
        }
    }
    if ((m_state.pov[0] & 0xFFFF) != Platform::Input::kPovCentred) {
        binding->device = InputBinding::kGameController;
        binding->control = InputBinding::kPovDirection;
        binding->index = int32_t(m_state.pov[0]);
        return true;
    }
    const int32_t values[8] = {m_state.x,  m_state.y,  m_state.z,         m_state.rx,
                               m_state.ry, m_state.rz, m_state.slider[0], m_state.slider[1]};
    int32_t best = 0;
    for (int32_t i = 1; i < 8; ++i) {
        if (std::abs(int64_t(values[i])) > std::abs(int64_t(values[best])))
            best = i;
    }
    if (!(float(std::abs(int64_t(values[best]))) > kCaptureThreshold))
        return false;
    binding->device = InputBinding::kGameController;
    binding->control = best < 6 ? InputBinding::kAxisX + best : InputBinding::kSlider;
    binding->index = best == 7 ? 1 : 0;
    return true;
}

void MappedDirectInputPad::GetControlName(const InputBinding& binding, char16_t* name) const {
    const int32_t control = binding.control;
    if (control == InputBinding::kButton && binding.index >= 0 && binding.index < kButtons)
        CopyPadControlName(name, m_buttonNames[binding.index]);
    else if (control == InputBinding::kPovDirection)
        CopyPadControlName(name, m_povName);
    else if (control >= InputBinding::kAxisX && control <= InputBinding::kRotationZ)
        CopyPadControlName(name, m_axisNames[control - InputBinding::kAxisX]);
    else if (control == InputBinding::kSlider && binding.index >= 0 && binding.index < kSliders)
        CopyPadControlName(name, m_sliderNames[binding.index]);
    else
        name[0] = 0;
}
