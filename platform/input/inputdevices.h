#pragma once
// The input device layer: an interface that opens the system mouse and keyboard,
// lists attached game controllers and opens them by instance id. The headless form
// is scripted: tests set the device list, ids, names and failures.

#include <cstdint>
#include <vector>

namespace Platform::Input {

constexpr uint32_t kProductNameLength = 260;

enum class DataFormat : int32_t {
    kMouseExtended = 0, // eight buttons, 20-byte state
    kKeyboard = 1,      // 256 key bytes
    kJoystick = 2,
};
constexpr uint32_t kMouseExtendedStateSize = 20;
constexpr uint32_t kKeyboardStateSize = 256;

class Device {
public:
    virtual ~Device() = default;
    virtual bool SetDataFormat(DataFormat format) = 0;
    // Low 16 bits the vendor id, high 16 bits the product id.
    virtual uint32_t GetVendorProductId() const = 0;
};

struct ControllerInstance {
    uint64_t instanceId;
    char16_t productName[kProductNameLength];
};

class Interface {
public:
    // Releases the interface; devices it opened stay valid until deleted.
    virtual ~Interface() = default;
    virtual Device* CreateSystemMouse() = 0;
    virtual Device* CreateSystemKeyboard() = 0;
    // Calls visit for each attached controller until it answers false.
    using VisitController = bool (*)(const ControllerInstance& instance, void* user);
    virtual void EnumControllers(VisitController visit, void* user) = 0;
    // Null when the controller cannot be opened.
    virtual Device* CreateDevice(uint64_t instanceId) = 0;
};

// The script of the headless back end.
struct ScriptedController {
    uint64_t instanceId = 0;
    char16_t productName[kProductNameLength] = {};
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool failCreate = false; // CreateDevice answers null
    bool refuseFormat = false; // its data format is refused (initialisation fails)
};
struct ScriptedSetup {
    bool failInterface = false;
    bool noMouse = false;
    bool noKeyboard = false;
    bool refuseMouseFormat = false;
    bool refuseKeyboardFormat = false;
    std::vector<ScriptedController> controllers;
};

// Opens the input interface: the scripted one when a script is installed, else a
// headless machine with a mouse, a keyboard and no controllers. Null on failure.
Interface* CreateInterface();
// The script is read at each CreateInterface; null removes it. The caller keeps it alive.
void InstallScript(const ScriptedSetup* setup);
// Devices the scripted back end has open now (tests check that none leak).
int32_t GetOpenScriptedDeviceCount();

} // namespace Platform::Input
