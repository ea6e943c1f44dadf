#include "app/input/virtualpad.h"

#include "app/input/keycodes.h"
#include "app/input/mousekeyboardpad.h"

namespace {

// Profile names and their (vendor, product) ids.
struct Profile {
    const char16_t* name;
    uint16_t id;
};
constexpr Profile kProfiles[VirtualPad::kProfileCount] = {
    {u"KeyboardMouse2", 1}, {u"KeyboardMouse5", 2}, {u"Keyboard", 3}, {u"KeyboardAlt", 4}};

bool SameControl(const InputBinding& a, const InputBinding& b) {
    return a.device == b.device && a.control == b.control && a.index == b.index;
}

void SetControl(InputBinding* binding, int32_t device, int32_t control, int32_t index) {
    binding->device = device;
    binding->control = control;
    binding->index = index;
}

bool IsKey(const InputBinding& binding, int32_t key) {
    return binding.device == InputBinding::kKeyboardKey && binding.index == key;
}

} // namespace

VirtualPad::VirtualPad(::MouseKeyboardPad* keyboardPad) : m_keyboardPad(keyboardPad) {
    for (const Profile& profile : kProfiles)
        AddDevice(keyboardPad, MouseKeyboardPad, profile.name, profile.id, profile.id);
}

VirtualPad::~VirtualPad() {
    // The profiles share one device: clear it from the later entries before deleting it.
    for (int32_t i = 0; i < kEntryCount; ++i) {
        Pad* device = m_entries[i].device;
        InputMap* map = m_entries[i].map;
        if (device && map) {
            for (int32_t j = i + 1; j < kEntryCount; ++j) {
                if (m_entries[j].device == device)
                    m_entries[j].device = nullptr;
                if (m_entries[j].map == map)
                    m_entries[j].map = nullptr;
            }
        }
        delete device;
        delete map;
        m_entries[i].device = nullptr;
        m_entries[i].map = nullptr;
    }
}

bool VirtualPad::AddDevice(Pad* device, int32_t type, const char16_t* name, uint16_t vendorId, uint16_t productId) {
    for (InputDeviceEntry& entry : m_entries) {
        if (entry.device)
            continue;
        entry.device = device;
        entry.type = type;
        uint32_t n = 0;
        for (; name && n + 1 < kInputNameLength && name[n]; ++n)
            entry.name[n] = name[n];
        entry.name[n] = 0;
        entry.vendorId = vendorId;
        entry.productId = productId;
        entry.map = (type == MouseKeyboardPad || type == PCPad) ? new InputMap() : nullptr;
        ++m_entriesAdded;
        return true;
    }
    return false;
}

void VirtualPad::Update() {
    if (m_selected < kProfileCount) {
        InputDeviceEntry& entry = m_entries[m_selected];
        if (entry.device)
            entry.device->UpdateWithMap(entry.map);
    } else if (m_entries[0].device) {
        m_entries[0].device->UpdateWithMap(m_entries[0].map);
    }
    for (int32_t i = kProfileCount; i < kEntryCount; ++i) {
        if (m_entries[i].device)
            m_entries[i].device->UpdateWithMap(m_entries[i].map);
    }

    Pad* selected = m_entries[m_selected].device;
    for (int32_t i = 0; i < NbButtons; ++i) {
        m_previousButtons[i] = m_currentButtons[i];
        m_currentButtons[i] = selected ? selected->GetCurrentButtons()[i] : 0;
        m_analog[i] = m_currentButtons[i] == 1 ? 1.0f : 0.0f;
    }
    for (int32_t s = 0; s < NbSticks; ++s)
        m_sticks[s] = selected ? selected->GetSticks()[s] : zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    UpdateFrameTimes();
}

void VirtualPad::UpdateWithMap(InputMap*) { Update(); }

void VirtualPad::Reset() {
    if (Pad* device = m_entries[m_selected].device)
        device->Reset();
}

bool VirtualPad::IsConnected() {
    Pad* device = m_entries[m_selected].device;
    return device && device->IsConnected();
}

bool VirtualPad::CaptureBinding(InputBinding* binding) {
    InputDeviceEntry& entry = m_entries[m_selected];
    if (!entry.device || !entry.map || !binding)
        return false;
    InputBinding* bindings = entry.map->bindings;
    // Only a binding of the selected entry's map can be captured.
    int32_t slot = 0;
    while (slot < InputMap::NbBindings && &bindings[slot] != binding)
        ++slot;
    if (slot == InputMap::NbBindings)
        return false;

    const InputBinding old = *binding;
    if (!entry.device->CaptureBinding(binding))
        return false;
    const bool isButton = slot < InputMap::kButtonBindings;
    const bool axis = InputBinding::IsAxisOrSlider(binding->control);
    if (isButton && axis) {
        SetControl(binding, old.device, old.control, old.index);
        return false;
    }

    const bool oldAxis = InputBinding::IsAxisOrSlider(old.control);
    for (int32_t i = 0; i < InputMap::kButtonBindings; ++i) {
        if (i == slot || !SameControl(bindings[i], *binding))
            continue;
        if (oldAxis)
            SetControl(&bindings[i], 0, 0, 0);
        else
            SetControl(&bindings[i], old.device, old.control, old.index);
    }
    for (int32_t i = InputMap::kButtonBindings; i < InputMap::NbBindings; ++i) {
        if (i != slot && SameControl(bindings[i], *binding))
            SetControl(&bindings[i], old.device, old.control, old.index);
    }

    if (axis) {
        // Each direction pair shares an axis; tested on the control field alone, in this order.
        static constexpr int32_t kPairs[8][2] = {
            {InputMap::LeftStickLeft, InputMap::LeftStickRight},   {InputMap::LeftStickRight, InputMap::LeftStickLeft},
            {InputMap::LeftStickUp, InputMap::LeftStickDown},      {InputMap::LeftStickDown, InputMap::LeftStickUp},
            {InputMap::RightStickLeft, InputMap::RightStickRight}, {InputMap::RightStickRight, InputMap::RightStickLeft},
            {InputMap::RightStickUp, InputMap::RightStickDown},    {InputMap::RightStickDown, InputMap::RightStickUp},
        };
        for (const auto& pair : kPairs) {
            if (bindings[pair[0]].control == binding->control)
                SetControl(&bindings[pair[1]], binding->device, binding->control, binding->index);
        }
    }
    return true;
}

bool VirtualPad::IsAnyInputJustPressed(uint32_t requester) {
    if (!IsAccessibleBy(requester) || IsEscapeJustPressed())
        return false;
    return m_keyboardPad->IsAnyKeyJustPressed(m_selected < kProfileCount ? m_entries[m_selected].map : nullptr);
}

bool VirtualPad::IsAnyInputJustReleased(uint32_t requester) {
    if (!IsAccessibleBy(requester) || IsEscapeJustReleased())
        return false;
    return m_keyboardPad->IsAnyKeyJustReleased(m_selected < kProfileCount ? m_entries[m_selected].map : nullptr);
}

bool VirtualPad::IsStickOnCursorKeys(int32_t stick) {
    const InputMap* map = m_entries[m_selected].map;
    if (!map || (stick != Left && stick != Right))
        return false;
    const int32_t first = stick == Left ? InputMap::LeftStickUp : InputMap::RightStickUp;
    const InputBinding* b = &map->bindings[first];
    return IsKey(b[0], KeyCode::kUp) || IsKey(b[1], KeyCode::kDown) || IsKey(b[2], KeyCode::kLeft) || IsKey(b[3], KeyCode::kRight);
}

bool VirtualPad::IsMouseLeftJustPressed() { return m_keyboardPad->IsMouseLeftJustPressed(); }
bool VirtualPad::IsMouseLeftJustReleased() { return m_keyboardPad->IsMouseLeftJustReleased(); }
bool VirtualPad::IsMouseRightJustPressed() { return m_keyboardPad->IsMouseRightJustPressed(); }
bool VirtualPad::IsMouseRightJustReleased() { return m_keyboardPad->IsMouseRightJustReleased(); }
int32_t VirtualPad::GetMouseWheel() { return m_keyboardPad->GetMouseWheel(); }
bool VirtualPad::IsEnterJustPressed() { return m_keyboardPad->IsEnterJustPressed(); }
bool VirtualPad::IsEnterJustReleased() { return m_keyboardPad->IsEnterJustReleased(); }
bool VirtualPad::IsBackspaceJustPressed() { return m_keyboardPad->IsBackspaceJustPressed(); }
bool VirtualPad::IsBackspaceJustReleased() { return m_keyboardPad->IsBackspaceJustReleased(); }
bool VirtualPad::IsEscapeJustPressed() { return m_keyboardPad->IsEscapeJustPressed(); }
bool VirtualPad::IsEscapeJustReleased() { return m_keyboardPad->IsEscapeJustReleased(); }
bool VirtualPad::IsUpJustReleased() { return m_keyboardPad->IsUpJustReleased(); }
bool VirtualPad::IsUpJustPressed() { return m_keyboardPad->IsUpJustPressed(); }
bool VirtualPad::IsDownJustReleased() { return m_keyboardPad->IsDownJustReleased(); }
bool VirtualPad::IsDownJustPressed() { return m_keyboardPad->IsDownJustPressed(); }
bool VirtualPad::IsLeftJustReleased() { return m_keyboardPad->IsLeftJustReleased(); }
bool VirtualPad::IsLeftJustPressed() { return m_keyboardPad->IsLeftJustPressed(); }
bool VirtualPad::IsRightJustReleased() { return m_keyboardPad->IsRightJustReleased(); }
bool VirtualPad::IsRightJustPressed() { return m_keyboardPad->IsRightJustPressed(); }

void VirtualPad::SetVibrationEnabled(bool enabled) {
    SetVibrationEnabledFlag(enabled);
    for (InputDeviceEntry& entry : m_entries) {
        if (entry.device)
            entry.device->SetVibrationEnabledFlag(enabled);
    }
}

void VirtualPad::AddVibration(int32_t motor, float intensity, float seconds) {
    Pad* device = m_entries[m_selected].device;
    if (device && device != this)
        device->AddVibration(motor, intensity, seconds);
}
