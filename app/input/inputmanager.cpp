#include "app/input/inputmanager.h"

#include "app/input/mappeddirectinputpad.h"
#include "app/input/mousekeyboardpad.h"
#include "app/input/virtualpad.h"
#include "app/input/xinputpad.h"
#include "platform/input/inputdevices.h"

namespace {

InputManager* g_inputManager = nullptr;

// Controllers read by user index: (vendor, product).
constexpr uint16_t kXInputIds[][2] = {{0x045E, 0x028E}, {0x046D, 0xC242}};

// Model numbers of controllers that report as PS2Pad.
bool IsPS2ControllerModel(int32_t model) { return model == 1 || model == 2 || model == 3 || model == 9; }

} // namespace

InputManager* InputManager::Create() {
    if (!g_inputManager)
        g_inputManager = new InputManager();
    return g_inputManager;
}

void InputManager::Destroy() {
    delete g_inputManager;
    g_inputManager = nullptr;
}

InputManager* InputManager::Get() { return g_inputManager; }

bool InputManager::IsXInputController(uint16_t vendorId, uint16_t productId) {
    for (const auto& id : kXInputIds) {
        if (id[0] == vendorId && id[1] == productId)
            return true;
    }
    return false;
}

InputManager::InputManager() {
    m_interface = Platform::Input::CreateInterface();
    if (!m_interface)
        return;
    Platform::Input::Device* mouse = m_interface->CreateSystemMouse();
    Platform::Input::Device* keyboard = m_interface->CreateSystemKeyboard();
    if (!mouse || !keyboard) {
        delete mouse;
        delete keyboard;
        return;
    }
    // The keyboard pad owns the two devices from here on.
    auto* keyboardPad = new MouseKeyboardPad(mouse, keyboard);
    if (!mouse->SetDataFormat(Platform::Input::DataFormat::kMouseExtended) ||
        !keyboard->SetDataFormat(Platform::Input::DataFormat::kKeyboard)) {
        delete keyboardPad;
        return;
    }
    m_virtualPad = new VirtualPad(keyboardPad);
    m_xinputCount = 0;
    EnumerateControllers();
}

InputManager::~InputManager() {
    delete m_virtualPad;
    m_virtualPad = nullptr;
    delete m_interface;
    m_interface = nullptr;
}

void InputManager::EnumerateControllers() {
    m_interface->EnumControllers(
        [](const Platform::Input::ControllerInstance& instance, void* user) {
            auto* self = static_cast<InputManager*>(user);
            Platform::Input::Device* device = self->m_interface->CreateDevice(instance.instanceId);
            if (!device)
                return true;
            const uint32_t ids = device->GetVendorProductId();
            const uint16_t vendor = uint16_t(ids & 0xFFFF);
            const uint16_t product = uint16_t(ids >> 16);
            if (IsXInputController(vendor, product)) {
                delete device;
                auto* pad = new XInputPad(self->m_xinputCount, self->m_interface);
                if (!self->m_virtualPad->AddDevice(pad, Pad::XenonPad, instance.productName, 0, 0)) {
                    delete pad;
                    return false;
                }
                ++self->m_xinputCount;
                return true;
            }
            auto* pad = new MappedDirectInputPad(device);
            if (!pad->Initialise()) {
                delete pad;
                return true;
            }
            const int32_t type = IsPS2ControllerModel(pad->GetModelNumber()) ? Pad::PS2Pad : Pad::PCPad;
            if (!self->m_virtualPad->AddDevice(pad, type, instance.productName, vendor, product)) {
                delete pad;
                return false;
            }
            return true;
        },
        this);
}

void InputManager::Update() {
    if (m_virtualPad)
        m_virtualPad->Update();
}

Pad* InputManager::GetPad(int32_t padIndex) {
    if (!m_virtualPad)
        return nullptr;
    if (padIndex != 0 && m_virtualPad->GetEntryCount() >= 6)
        return m_virtualPad->GetEntry(5)->device;
    return m_virtualPad;
}

void InputManager::SelectDevice(int32_t index) {
    if (!m_virtualPad || index < 0 || index >= VirtualPad::kEntryCount)
        return;
    if (m_virtualPad->GetEntry(index)->device)
        m_virtualPad->SetSelectedIndex(index);
}

int32_t InputManager::SelectNextDevice() {
    if (!m_virtualPad)
        return 1;
    int32_t index = m_virtualPad->GetSelectedIndex();
    // Entry 0 always holds a profile, so the walk ends.
    do {
        index = (index + 1) % VirtualPad::kEntryCount;
    } while (!m_virtualPad->GetEntry(index)->device);
    m_virtualPad->SetSelectedIndex(index);
    return 1;
}

int32_t InputManager::GetDeviceCount() const {
    if (!m_virtualPad)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < VirtualPad::kEntryCount; ++i)
        count += m_virtualPad->GetEntry(i)->device ? 1 : 0;
    return count;
}

int32_t InputManager::GetSelectedIndex() const { return m_virtualPad ? m_virtualPad->GetSelectedIndex() : 0; }

int32_t InputManager::GetSelectedType() const {
    return m_virtualPad ? m_virtualPad->GetSelectedEntry()->type : 0;
}

const char16_t* InputManager::GetDeviceName(int32_t i) const {
    const InputDeviceEntry* entry = m_virtualPad ? m_virtualPad->GetEntry(i) : nullptr;
    return entry && entry->device ? entry->name : nullptr;
}

uint16_t InputManager::GetDeviceVendorID(int32_t i) const {
    const InputDeviceEntry* entry = m_virtualPad ? m_virtualPad->GetEntry(i) : nullptr;
    return entry && entry->device ? entry->vendorId : 0;
}

uint16_t InputManager::GetDeviceProductID(int32_t i) const {
    const InputDeviceEntry* entry = m_virtualPad ? m_virtualPad->GetEntry(i) : nullptr;
    return entry && entry->device ? entry->productId : 0;
}

InputMap* InputManager::GetDeviceMap(int32_t i) const {
    const InputDeviceEntry* entry = m_virtualPad ? m_virtualPad->GetEntry(i) : nullptr;
    return entry && entry->device ? entry->map : nullptr;
}

void InputManager::RefreshBindingNames() {
    if (!m_virtualPad)
        return;
    for (int32_t i = 0; i < VirtualPad::kEntryCount; ++i) {
        InputDeviceEntry* entry = m_virtualPad->GetEntry(i);
        if (!entry->device || !entry->map)
            continue;
        // Only the device classes that know their control names give them.
        const auto* keyboardPad = entry->type == Pad::MouseKeyboardPad
                                      ? dynamic_cast<const MouseKeyboardPad*>(entry->device)
                                      : nullptr;
        const auto* controllerPad =
            entry->type == Pad::PCPad ? dynamic_cast<const MappedDirectInputPad*>(entry->device) : nullptr;
        for (InputBinding& binding : entry->map->bindings) {
            if (keyboardPad)
                keyboardPad->GetControlName(binding, binding.name);
            else if (controllerPad)
                controllerPad->GetControlName(binding, binding.name);
        }
    }
}

bool InputManager::IsConnected() const { return m_virtualPad && m_virtualPad->IsConnected(); }
