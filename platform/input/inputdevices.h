#pragma once
// The input device layer: an interface that opens the system mouse and keyboard,
// lists attached game controllers and opens them by instance id, and reads
// controllers by user index. Devices are read in the shapes the pads expect: a
// 20-byte mouse state, 256 key bytes (bit 7 down) and a 272-byte joystick state.
// Back ends: the scripted one (tests set devices, states, objects and failures and
// change them between frames), the headless machine (a mouse and a keyboard that
// never move) and SDL (sdlinput.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::Input {

constexpr uint32_t kProductNameLength = 260;
constexpr uint32_t kObjectNameLength = 260;

enum class DataFormat : int32_t {
    kMouseExtended = 0, // eight buttons, 20-byte state
    kKeyboard = 1,      // 256 key bytes
    kJoystick = 2,      // the 272-byte joystick state
};
constexpr uint32_t kMouseExtendedStateSize = 20;
constexpr uint32_t kKeyboardStateSize = 256;
constexpr uint32_t kJoystickStateSize = 272;

// Results of the device calls.
constexpr int32_t kOk = 0;
constexpr int32_t kInputLost = -2147024866;         // focus or device lost: acquire again
constexpr int32_t kNotAcquired = -2147024884;       // not acquired
constexpr int32_t kOtherAppHasPriority = -2147024891; // another program holds it
constexpr int32_t kUnplugged = -2147220971;         // the device is gone
constexpr int32_t kReadFailed = -2147467259;        // any other failure

// Cooperative level flags.
constexpr uint32_t kExclusive = 0x1;
constexpr uint32_t kNonExclusive = 0x2;
constexpr uint32_t kForeground = 0x4;
constexpr uint32_t kBackground = 0x8;
constexpr uint32_t kNoWinKey = 0x10;

// Axis ranges the pads set.
constexpr int32_t kAxisMinimum = -32768;
constexpr int32_t kAxisMaximum = 32768;
constexpr uint32_t kPovCentred = 0xFFFF; // in the low word of a centred hat

struct MouseState {
    int32_t x;
    int32_t y;
    int32_t z; // wheel, 120 per notch
    uint8_t buttons[8];
};
static_assert(sizeof(MouseState) == kMouseExtendedStateSize);

struct JoystickState {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t rx;
    int32_t ry;
    int32_t rz;
    int32_t slider[2];
    uint32_t pov[4]; // hundredths of a degree; low word 0xFFFF when centred
    uint8_t buttons[128];
    int32_t unused[24]; // velocities, accelerations and forces: never filled
};
static_assert(sizeof(JoystickState) == kJoystickStateSize);

enum class ObjectType : int32_t { kButton = 0, kKey = 1, kAxis = 2, kPov = 3 };
enum class AxisKind : int32_t { kNone = 0, kX, kY, kZ, kRx, kRy, kRz, kSlider };

struct DeviceObject {
    ObjectType type = ObjectType::kButton;
    AxisKind axis = AxisKind::kNone;
    uint32_t offset = 0; // in the device's state
    uint32_t id = 0;     // for property calls
    char16_t name[kObjectNameLength] = {};
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool SetDataFormat(DataFormat format) = 0;
    // Low 16 bits the vendor id, high 16 bits the product id.
    virtual uint32_t GetVendorProductId() const = 0;
    virtual bool SetCooperativeLevel(uint32_t flags) = 0;
    virtual int32_t Acquire() = 0;
    virtual void Unacquire() = 0;
    virtual int32_t Poll() = 0;
    // Copies the state in the data format set (size must match it).
    virtual int32_t GetDeviceState(uint32_t size, void* data) = 0;
    // Sets the range of the axis object id.
    virtual bool SetAxisRange(uint32_t objectId, int32_t minimum, int32_t maximum) = 0;
    // Calls visit for each object until it answers false.
    using VisitObject = bool (*)(const DeviceObject& object, void* user);
    virtual void EnumObjects(VisitObject visit, void* user) = 0;
};

struct ControllerInstance {
    uint64_t instanceId;
    char16_t productName[kProductNameLength];
};

// Controllers read by user index (0-3).
constexpr uint32_t kXInputUsers = 4;
constexpr uint32_t kXInputNotConnected = 1167;
struct XInputGamepad {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};
struct XInputState {
    uint32_t packetNumber = 0;
    XInputGamepad gamepad;
};
struct XInputVibration {
    uint16_t leftMotorSpeed = 0;
    uint16_t rightMotorSpeed = 0;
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
    // 0, or kXInputNotConnected when no controller has that user index.
    virtual uint32_t XInputGetState(uint32_t userIndex, XInputState* state) = 0;
    virtual uint32_t XInputSetState(uint32_t userIndex, const XInputVibration& vibration) = 0;
};

// The script of the headless back end. Tests change the states and failures between
// frames; every device reads the script it was opened from.
struct ScriptedDevice {
    std::vector<uint8_t> state;          // what GetDeviceState copies (zero-filled to the size asked)
    std::vector<DeviceObject> objects;   // what EnumObjects lists
    bool inputLost = false;              // reads answer kInputLost until acquired again
    bool regainOnAcquire = true;         // false: focus stays away, Acquire keeps failing
    bool pollFails = false;
    bool readFails = false;              // kReadFailed after a good poll
    bool unplugged = false;              // every call fails with kUnplugged
    bool refuseCooperativeLevel = false;
    uint32_t refuseRangeObjectId = 0xFFFFFFFF; // SetAxisRange fails for this id
    // Recorded by the device.
    uint32_t cooperativeLevel = 0;
    int32_t acquireCalls = 0;
    int32_t lostAnswers = 0;
    std::vector<uint32_t> rangedObjects;
    bool acquired = false;
};
struct ScriptedController {
    uint64_t instanceId = 0;
    char16_t productName[kProductNameLength] = {};
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool failCreate = false;   // CreateDevice answers null
    bool refuseFormat = false; // its data format is refused (initialisation fails)
    ScriptedDevice device;
};
struct ScriptedXInput {
    bool connected = false;
    XInputState state;
    XInputVibration vibration; // the last set
    int32_t setCalls = 0;
};
struct ScriptedSetup {
    bool failInterface = false;
    bool noMouse = false;
    bool noKeyboard = false;
    bool refuseMouseFormat = false;
    bool refuseKeyboardFormat = false;
    std::vector<ScriptedController> controllers;
    ScriptedDevice mouse = DefaultMouse();
    ScriptedDevice keyboard = DefaultKeyboard();
    ScriptedXInput xinput[kXInputUsers];

    // A three-axis mouse with five named buttons (offsets 12-16), and a keyboard whose
    // keys 1-237 are named "Key <code>".
    static ScriptedDevice DefaultMouse();
    static ScriptedDevice DefaultKeyboard();
    // Mouse and keyboard states as the script holds them.
    static MouseState* Mouse(ScriptedDevice& device);
    static uint8_t* Keys(ScriptedDevice& device);
    static JoystickState* Joystick(ScriptedDevice& device);
};

// Opens the input interface: the scripted one when a script is installed, the SDL one
// when the pumping side has started it (sdlinput.h), else a headless machine with a
// mouse, a keyboard and no controllers. Null on failure.
Interface* CreateInterface();
// The script is taken at each CreateInterface and read live from then on; null removes
// it. The caller keeps it alive while the interface and its devices live.
void InstallScript(ScriptedSetup* setup);
// Devices the scripted back end has open now (tests check that none leak).
int32_t GetOpenScriptedDeviceCount();

} // namespace Platform::Input
