#include "platform/input/inputdevices.h"

#include "platform/input/sdlinput.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Platform::Input {
namespace {

ScriptedSetup* g_script = nullptr;
std::atomic<int32_t> g_openDevices{0};

void CopyObjectName(char16_t* to, const char* from) {
    uint32_t i = 0;
    for (; from[i] && i + 1 < kObjectNameLength; ++i)
        to[i] = char16_t(uint8_t(from[i]));
    to[i] = 0;
}

// Reads the live script; a script shared with the interface and its other devices.
class ScriptedInputDevice final : public Device {
public:
    ScriptedInputDevice(std::shared_ptr<ScriptedSetup> setup, ScriptedDevice* script, uint32_t vendorProduct,
                        bool refuseFormat)
        : m_setup(std::move(setup)), m_script(script), m_vendorProduct(vendorProduct), m_refuseFormat(refuseFormat) {
        g_openDevices.fetch_add(1, std::memory_order_relaxed);
    }
    ~ScriptedInputDevice() override { g_openDevices.fetch_sub(1, std::memory_order_relaxed); }
    bool SetDataFormat(DataFormat format) override {
        if (m_refuseFormat)
            return false;
        m_format = format;
        return true;
    }
    uint32_t GetVendorProductId() const override { return m_vendorProduct; }
    bool SetCooperativeLevel(uint32_t flags) override {
        if (m_script->refuseCooperativeLevel)
            return false;
        m_script->cooperativeLevel = flags;
        return true;
    }
    int32_t Acquire() override {
        ++m_script->acquireCalls;
        if (m_script->unplugged)
            return kUnplugged;
        if (m_script->inputLost && !m_script->regainOnAcquire) {
            // "Input lost" at most once in a row, so that a caller that acquires again
            // while it hears it always stops.
            if (m_lostAnswered)
                return kOtherAppHasPriority;
            m_lostAnswered = true;
            ++m_script->lostAnswers;
            return kInputLost;
        }
        m_script->inputLost = false;
        m_script->acquired = true;
        return kOk;
    }
    void Unacquire() override { m_script->acquired = false; }
    int32_t Poll() override {
        m_lostAnswered = false;
        if (m_script->unplugged)
            return kUnplugged;
        if (m_script->inputLost)
            return kInputLost;
        if (!m_script->acquired)
            return kNotAcquired;
        return m_script->pollFails ? kReadFailed : kOk;
    }
    int32_t GetDeviceState(uint32_t size, void* data) override {
        m_lostAnswered = false;
        if (m_script->unplugged)
            return kUnplugged;
        if (m_script->inputLost)
            return kInputLost;
        if (!m_script->acquired)
            return kNotAcquired;
        if (m_script->readFails || !data || size != FormatSize())
            return kReadFailed;
        std::memset(data, 0, size);
        if (m_format == DataFormat::kJoystick && m_script->state.size() < kJoystickStateSize) {
            auto* joystick = static_cast<JoystickState*>(data);
            for (uint32_t& pov : joystick->pov)
                pov = 0xFFFFFFFFu;
        }
        std::memcpy(data, m_script->state.data(), m_script->state.size() < size ? m_script->state.size() : size);
        return kOk;
    }
    bool SetAxisRange(uint32_t objectId, int32_t, int32_t) override {
        if (objectId == m_script->refuseRangeObjectId)
            return false;
        m_script->rangedObjects.push_back(objectId);
        return true;
    }
    void EnumObjects(VisitObject visit, void* user) override {
        for (const DeviceObject& object : m_script->objects) {
            if (!visit(object, user))
                return;
        }
    }

private:
    uint32_t FormatSize() const {
        switch (m_format) {
        case DataFormat::kMouseExtended:
            return kMouseExtendedStateSize;
        case DataFormat::kKeyboard:
            return kKeyboardStateSize;
        default:
            return kJoystickStateSize;
        }
    }

    std::shared_ptr<ScriptedSetup> m_setup;
    ScriptedDevice* m_script;
    uint32_t m_vendorProduct;
    bool m_refuseFormat;
    bool m_lostAnswered = false;
    DataFormat m_format = DataFormat::kJoystick;
};

class ScriptedInterface final : public Interface {
public:
    explicit ScriptedInterface(std::shared_ptr<ScriptedSetup> setup) : m_setup(std::move(setup)) {}
    Device* CreateSystemMouse() override {
        return m_setup->noMouse ? nullptr
                                : new ScriptedInputDevice(m_setup, &m_setup->mouse, 0, m_setup->refuseMouseFormat);
    }
    Device* CreateSystemKeyboard() override {
        return m_setup->noKeyboard
                   ? nullptr
                   : new ScriptedInputDevice(m_setup, &m_setup->keyboard, 0, m_setup->refuseKeyboardFormat);
    }
    void EnumControllers(VisitController visit, void* user) override {
        for (const ScriptedController& c : m_setup->controllers) {
            ControllerInstance instance{};
            instance.instanceId = c.instanceId;
            for (uint32_t i = 0; i < kProductNameLength; ++i)
                instance.productName[i] = c.productName[i];
            instance.productName[kProductNameLength - 1] = 0;
            if (!visit(instance, user))
                return;
        }
    }
    Device* CreateDevice(uint64_t instanceId) override {
        for (ScriptedController& c : m_setup->controllers) {
            if (c.instanceId != instanceId)
                continue;
            if (c.failCreate)
                return nullptr;
            return new ScriptedInputDevice(m_setup, &c.device, uint32_t(c.vendorId) | (uint32_t(c.productId) << 16),
                                           c.refuseFormat);
        }
        return nullptr;
    }
    uint32_t XInputGetState(uint32_t userIndex, XInputState* state) override {
        if (userIndex >= kXInputUsers || !m_setup->xinput[userIndex].connected)
            return kXInputNotConnected;
        if (state)
            *state = m_setup->xinput[userIndex].state;
        return 0;
    }
    uint32_t XInputSetState(uint32_t userIndex, const XInputVibration& vibration) override {
        if (userIndex >= kXInputUsers || !m_setup->xinput[userIndex].connected)
            return kXInputNotConnected;
        m_setup->xinput[userIndex].vibration = vibration;
        ++m_setup->xinput[userIndex].setCalls;
        return 0;
    }

private:
    std::shared_ptr<ScriptedSetup> m_setup;
};

} // namespace

ScriptedDevice ScriptedSetup::DefaultMouse() {
    ScriptedDevice mouse;
    static constexpr const char* kAxisNames[3] = {"X-axis", "Y-axis", "Wheel"};
    for (uint32_t i = 0; i < 3; ++i) {
        DeviceObject axis;
        axis.type = ObjectType::kAxis;
        axis.axis = AxisKind(uint32_t(AxisKind::kX) + i);
        axis.offset = i * 4;
        axis.id = i;
        CopyObjectName(axis.name, kAxisNames[i]);
        mouse.objects.push_back(axis);
    }
    static constexpr const char* kButtonNames[5] = {"Left Button", "Right Button", "Wheel Button", "Button 3",
                                                    "Button 4"};
    for (uint32_t i = 0; i < 5; ++i) {
        DeviceObject button;
        button.type = ObjectType::kButton;
        button.offset = 12 + i;
        button.id = 3 + i;
        CopyObjectName(button.name, kButtonNames[i]);
        mouse.objects.push_back(button);
    }
    mouse.state.assign(kMouseExtendedStateSize, 0);
    return mouse;
}

ScriptedDevice ScriptedSetup::DefaultKeyboard() {
    ScriptedDevice keyboard;
    for (uint32_t code = 1; code <= 0xED; ++code) {
        DeviceObject key;
        key.type = ObjectType::kKey;
        key.offset = code;
        key.id = code;
        char name[16];
        std::snprintf(name, sizeof(name), "Key %u", code);
        CopyObjectName(key.name, name);
        keyboard.objects.push_back(key);
    }
    keyboard.state.assign(kKeyboardStateSize, 0);
    return keyboard;
}

MouseState* ScriptedSetup::Mouse(ScriptedDevice& device) {
    device.state.resize(kMouseExtendedStateSize, 0);
    return reinterpret_cast<MouseState*>(device.state.data());
}

uint8_t* ScriptedSetup::Keys(ScriptedDevice& device) {
    device.state.resize(kKeyboardStateSize, 0);
    return device.state.data();
}

JoystickState* ScriptedSetup::Joystick(ScriptedDevice& device) {
    if (device.state.size() != kJoystickStateSize) {
        device.state.assign(kJoystickStateSize, 0);
        auto* joystick = reinterpret_cast<JoystickState*>(device.state.data());
        for (uint32_t& pov : joystick->pov)
            pov = 0xFFFFFFFFu;
    }
    return reinterpret_cast<JoystickState*>(device.state.data());
}

Interface* CreateInterface() {
    if (g_script) {
        if (g_script->failInterface)
            return nullptr;
        // The caller keeps the script alive: share it without owning it.
        return new ScriptedInterface(std::shared_ptr<ScriptedSetup>(g_script, [](ScriptedSetup*) {}));
    }
    if (Interface* sdl = CreateSdlInterface())
        return sdl;
    return new ScriptedInterface(std::make_shared<ScriptedSetup>());
}

void InstallScript(ScriptedSetup* setup) { g_script = setup; }

int32_t GetOpenScriptedDeviceCount() { return g_openDevices.load(std::memory_order_relaxed); }

} // namespace Platform::Input
