#include "platform/input/inputdevices.h"

#include <atomic>

namespace Platform::Input {
namespace {

const ScriptedSetup* g_script = nullptr;
std::atomic<int32_t> g_openDevices{0};

class ScriptedDevice final : public Device {
public:
    ScriptedDevice(uint32_t vendorProduct, bool refuseFormat)
        : m_vendorProduct(vendorProduct), m_refuseFormat(refuseFormat) {
        g_openDevices.fetch_add(1, std::memory_order_relaxed);
    }
    ~ScriptedDevice() override { g_openDevices.fetch_sub(1, std::memory_order_relaxed); }
    bool SetDataFormat(DataFormat format) override {
        if (m_refuseFormat)
            return false;
        m_format = format;
        return true;
    }
    uint32_t GetVendorProductId() const override { return m_vendorProduct; }

private:
    uint32_t m_vendorProduct;
    bool m_refuseFormat;
    DataFormat m_format = DataFormat::kJoystick;
};

class ScriptedInterface final : public Interface {
public:
    explicit ScriptedInterface(const ScriptedSetup& setup) : m_setup(setup) {}
    Device* CreateSystemMouse() override {
        return m_setup.noMouse ? nullptr : new ScriptedDevice(0, m_setup.refuseMouseFormat);
    }
    Device* CreateSystemKeyboard() override {
        return m_setup.noKeyboard ? nullptr : new ScriptedDevice(0, m_setup.refuseKeyboardFormat);
    }
    void EnumControllers(VisitController visit, void* user) override {
        for (const ScriptedController& c : m_setup.controllers) {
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
        for (const ScriptedController& c : m_setup.controllers) {
            if (c.instanceId != instanceId)
                continue;
            if (c.failCreate)
                return nullptr;
            return new ScriptedDevice(uint32_t(c.vendorId) | (uint32_t(c.productId) << 16), c.refuseFormat);
        }
        return nullptr;
    }

private:
    ScriptedSetup m_setup;
};

} // namespace

Interface* CreateInterface() {
    if (!g_script)
        return new ScriptedInterface(ScriptedSetup{});
    if (g_script->failInterface)
        return nullptr;
    return new ScriptedInterface(*g_script);
}

void InstallScript(const ScriptedSetup* setup) { g_script = setup; }

int32_t GetOpenScriptedDeviceCount() { return g_openDevices.load(std::memory_order_relaxed); }

} // namespace Platform::Input
