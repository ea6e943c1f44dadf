#include "platform/input/sdlinput.h"

#include "platform/input/inputdevices.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform::Input {
namespace {

// Keyboard key codes (the scan-code numbering the pads use) to SDL scancodes; 0: no key.
struct SdlKeyTable {
    SDL_Scancode codes[256] = {};
    constexpr SdlKeyTable() {
        const SDL_Scancode row1[] = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                     SDL_SCANCODE_4,      SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
                                     SDL_SCANCODE_8,      SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS,
                                     SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB};
        for (int i = 0; i < 15; ++i)
            codes[0x01 + i] = row1[i];
        const SDL_Scancode row2[] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R,
                                     SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I,
                                     SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
                                     SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_RETURN, SDL_SCANCODE_LCTRL,
                                     SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
                                     SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K,
                                     SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
                                     SDL_SCANCODE_GRAVE, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_BACKSLASH,
                                     SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
                                     SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA,
                                     SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT,
                                     SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_LALT, SDL_SCANCODE_SPACE,
                                     SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3,
                                     SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7,
                                     SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_NUMLOCKCLEAR,
                                     SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
                                     SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4,
                                     SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS,
                                     SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0,
                                     SDL_SCANCODE_KP_PERIOD};
        for (int i = 0; i < int(sizeof(row2) / sizeof(row2[0])); ++i)
            codes[0x10 + i] = row2[i];
        codes[0x56] = SDL_SCANCODE_NONUSBACKSLASH;
        codes[0x57] = SDL_SCANCODE_F11;
        codes[0x58] = SDL_SCANCODE_F12;
        codes[0x64] = SDL_SCANCODE_F13;
        codes[0x65] = SDL_SCANCODE_F14;
        codes[0x66] = SDL_SCANCODE_F15;
        codes[0x70] = SDL_SCANCODE_INTERNATIONAL2;
        codes[0x73] = SDL_SCANCODE_INTERNATIONAL1;
        codes[0x79] = SDL_SCANCODE_INTERNATIONAL4;
        codes[0x7B] = SDL_SCANCODE_INTERNATIONAL5;
        codes[0x7D] = SDL_SCANCODE_INTERNATIONAL3;
        codes[0x8D] = SDL_SCANCODE_KP_EQUALS;
        codes[0x90] = SDL_SCANCODE_AUDIOPREV;
        codes[0x99] = SDL_SCANCODE_AUDIONEXT;
        codes[0x9C] = SDL_SCANCODE_KP_ENTER;
        codes[0x9D] = SDL_SCANCODE_RCTRL;
        codes[0xA0] = SDL_SCANCODE_AUDIOMUTE;
        codes[0xA1] = SDL_SCANCODE_CALCULATOR;
        codes[0xA2] = SDL_SCANCODE_AUDIOPLAY;
        codes[0xA4] = SDL_SCANCODE_AUDIOSTOP;
        codes[0xAE] = SDL_SCANCODE_VOLUMEDOWN;
        codes[0xB0] = SDL_SCANCODE_VOLUMEUP;
        codes[0xB2] = SDL_SCANCODE_AC_HOME;
        codes[0xB3] = SDL_SCANCODE_KP_COMMA;
        codes[0xB5] = SDL_SCANCODE_KP_DIVIDE;
        codes[0xB7] = SDL_SCANCODE_PRINTSCREEN;
        codes[0xB8] = SDL_SCANCODE_RALT;
        codes[0xC5] = SDL_SCANCODE_PAUSE;
        codes[0xC7] = SDL_SCANCODE_HOME;
        codes[0xC8] = SDL_SCANCODE_UP;
        codes[0xC9] = SDL_SCANCODE_PAGEUP;
        codes[0xCB] = SDL_SCANCODE_LEFT;
        codes[0xCD] = SDL_SCANCODE_RIGHT;
        codes[0xCF] = SDL_SCANCODE_END;
        codes[0xD0] = SDL_SCANCODE_DOWN;
        codes[0xD1] = SDL_SCANCODE_PAGEDOWN;
        codes[0xD2] = SDL_SCANCODE_INSERT;
        codes[0xD3] = SDL_SCANCODE_DELETE;
        codes[0xDB] = SDL_SCANCODE_LGUI;
        codes[0xDC] = SDL_SCANCODE_RGUI;
        codes[0xDD] = SDL_SCANCODE_APPLICATION;
        codes[0xDE] = SDL_SCANCODE_POWER;
        codes[0xDF] = SDL_SCANCODE_SLEEP;
        codes[0xE5] = SDL_SCANCODE_AC_SEARCH;
        codes[0xE6] = SDL_SCANCODE_AC_BOOKMARKS;
        codes[0xE7] = SDL_SCANCODE_AC_REFRESH;
        codes[0xE8] = SDL_SCANCODE_AC_STOP;
        codes[0xE9] = SDL_SCANCODE_AC_FORWARD;
        codes[0xEA] = SDL_SCANCODE_AC_BACK;
        codes[0xEB] = SDL_SCANCODE_COMPUTER;
        codes[0xEC] = SDL_SCANCODE_MAIL;
        codes[0xED] = SDL_SCANCODE_MEDIASELECT;
    }
};
constexpr SdlKeyTable kSdlKeys;

// Controllers read by user index: (vendor, product).
constexpr uint16_t kSdlUserIndexIds[][2] = {{0x045E, 0x028E}, {0x046D, 0xC242}};
constexpr int32_t kWheelNotch = 120;
constexpr uint32_t kRumbleMilliseconds = 100;
constexpr int kSdlAxes = 8;   // x, y, z, x rotation, y rotation, z rotation, two sliders
constexpr int kSdlHats = 4;
constexpr int kSdlButtons = 128;
constexpr const char* kSdlAxisNames[kSdlAxes] = {"X Axis",     "Y Axis",     "Z Axis",  "X Rotation",
                                                 "Y Rotation", "Z Rotation", "Slider", "Slider 2"};
constexpr const char* kSdlMouseButtonNames[5] = {"Left Button", "Right Button", "Middle Button", "X1 Button",
                                                 "X2 Button"};

bool IsSdlUserIndexController(uint16_t vendor, uint16_t product) {
    for (const auto& id : kSdlUserIndexIds) {
        if (id[0] == vendor && id[1] == product)
            return true;
    }
    return false;
}

void Utf8ToWide(const char* text, char16_t* out, uint32_t size) {
    uint32_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s && n + 1 < size) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
        for (; more > 0 && (*s & 0xC0) == 0x80; --more)
            c = (c << 6) | (*s++ & 0x3F);
        if (more > 0 || c > 0xFFFF)
            c = 0xFFFD; // cut or outside the 16-bit plane
        out[n++] = char16_t(c);
    }
    out[n] = 0;
}

struct SdlController {
    uint64_t instanceId = 0; // SDL's joystick instance id
    bool userIndexSide = false;
    bool present = true;
    int32_t slot = -1; // user index of a user-index controller
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string name;
    int axisCount = 0;
    int hatCount = 0;
    int buttonCount = 0;
    int16_t axes[SDL_CONTROLLER_AXIS_MAX > kSdlAxes ? SDL_CONTROLLER_AXIS_MAX : kSdlAxes] = {};
    uint8_t hats[kSdlHats] = {};
    uint8_t buttons[kSdlButtons] = {};
    bool ranged[kSdlAxes] = {};
};

// The snapshot: written by the pumping side, copied by device reads.
struct SdlShared {
    std::mutex lock;
    bool windowPresent = false;
    bool keys[SDL_NUM_SCANCODES] = {};
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t wheel = 0;
    uint8_t mouseButtons[8] = {};
    bool relativeRequested = false;
    std::vector<std::shared_ptr<SdlController>> controllers;
    std::shared_ptr<SdlController> slots[kXInputUsers];
};

std::shared_ptr<SdlShared> g_sdl;

std::shared_ptr<SdlShared> CurrentSdl() { return g_sdl; }

uint32_t HatToPov(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 0xFFFFFFFFu;
    }
}

enum class SdlDeviceKind { Mouse, Keyboard, Joystick };

class SdlDevice final : public Device {
public:
    SdlDevice(std::shared_ptr<SdlShared> shared, SdlDeviceKind kind, std::shared_ptr<SdlController> controller)
        : m_shared(std::move(shared)), m_kind(kind), m_controller(std::move(controller)) {}
    bool SetDataFormat(DataFormat format) override {
        const DataFormat expected = m_kind == SdlDeviceKind::Mouse      ? DataFormat::kMouseExtended
                                    : m_kind == SdlDeviceKind::Keyboard ? DataFormat::kKeyboard
                                                                        : DataFormat::kJoystick;
        return format == expected;
    }
    uint32_t GetVendorProductId() const override {
        return m_controller ? uint32_t(m_controller->vendor) | (uint32_t(m_controller->product) << 16) : 0;
    }
    bool SetCooperativeLevel(uint32_t flags) override {
        if (m_kind == SdlDeviceKind::Mouse) {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            // Applied by the pumping thread, which owns the window.
            m_shared->relativeRequested = (flags & kExclusive) && (flags & kForeground);
        }
        return true;
    }
    int32_t Acquire() override { return Gone() ? kUnplugged : kOk; }
    void Unacquire() override {}
    int32_t Poll() override { return Gone() ? kUnplugged : kOk; }
    int32_t GetDeviceState(uint32_t size, void* data) override {
        if (!data)
            return kReadFailed;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_controller && !m_controller->present)
            return kUnplugged;
        switch (m_kind) {
        case SdlDeviceKind::Mouse: {
            if (size != kMouseExtendedStateSize)
                return kReadFailed;
            MouseState state{};
            state.x = m_shared->mouseX;
            state.y = m_shared->mouseY;
            state.z = m_shared->wheel;
            std::memcpy(state.buttons, m_shared->mouseButtons, sizeof(state.buttons));
            // Movement counts between reads.
            m_shared->mouseX = m_shared->mouseY = m_shared->wheel = 0;
            std::memcpy(data, &state, sizeof(state));
            return kOk;
        }
        case SdlDeviceKind::Keyboard: {
            if (size != kKeyboardStateSize)
                return kReadFailed;
            auto* keys = static_cast<uint8_t*>(data);
            for (int code = 0; code < 256; ++code) {
                const SDL_Scancode sc = kSdlKeys.codes[code];
                keys[code] = sc != SDL_SCANCODE_UNKNOWN && m_shared->keys[sc] ? 0x80 : 0;
            }
            return kOk;
        }
        case SdlDeviceKind::Joystick: {
            if (size != kJoystickStateSize)
                return kReadFailed;
            JoystickState state{};
            const SdlController& c = *m_controller;
            int32_t* axes[kSdlAxes] = {&state.x,  &state.y,  &state.z,         &state.rx,
                                       &state.ry, &state.rz, &state.slider[0], &state.slider[1]};
            for (int i = 0; i < kSdlAxes; ++i) {
                // Before its range is set an axis reads in the default range 0-65535.
                *axes[i] = i < c.axisCount ? (c.ranged[i] ? c.axes[i] : int32_t(c.axes[i]) + 32768) : 0;
            }
            for (int i = 0; i < kSdlHats; ++i)
                state.pov[i] = i < c.hatCount ? HatToPov(c.hats[i]) : 0xFFFFFFFFu;
            for (int i = 0; i < kSdlButtons; ++i)
                state.buttons[i] = c.buttons[i] ? 0x80 : 0;
            std::memcpy(data, &state, sizeof(state));
            return kOk;
        }
        }
        return kReadFailed;
    }
    bool SetAxisRange(uint32_t objectId, int32_t, int32_t) override {
        if (!m_controller || objectId >= uint32_t(kSdlAxes))
            return false;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_controller->ranged[objectId] = true;
        return true;
    }
    void EnumObjects(VisitObject visit, void* user) override {
        std::vector<DeviceObject> objects;
        if (m_kind == SdlDeviceKind::Mouse) {
            for (uint32_t i = 0; i < 3; ++i) {
                DeviceObject o;
                o.type = ObjectType::kAxis;
                o.axis = AxisKind(uint32_t(AxisKind::kX) + i);
                o.offset = i * 4;
                o.id = i;
                Utf8ToWide(i == 2 ? "Wheel" : kSdlAxisNames[i], o.name, kObjectNameLength);
                objects.push_back(o);
            }
            for (uint32_t i = 0; i < 5; ++i) {
                DeviceObject o;
                o.type = ObjectType::kButton;
                o.offset = 12 + i;
                o.id = 3 + i;
                Utf8ToWide(kSdlMouseButtonNames[i], o.name, kObjectNameLength);
                objects.push_back(o);
            }
        } else if (m_kind == SdlDeviceKind::Keyboard) {
            for (uint32_t code = 1; code < 256; ++code) {
                const SDL_Scancode sc = kSdlKeys.codes[code];
                const char* name = sc != SDL_SCANCODE_UNKNOWN ? SDL_GetScancodeName(sc) : "";
                if (!name || !name[0])
                    continue;
                DeviceObject o;
                o.type = ObjectType::kKey;
                o.offset = code;
                o.id = code;
                Utf8ToWide(name, o.name, kObjectNameLength);
                objects.push_back(o);
            }
        } else if (m_controller) {
            const SdlController& c = *m_controller;
            for (int i = 0; i < c.axisCount && i < kSdlAxes; ++i) {
                DeviceObject o;
                o.type = ObjectType::kAxis;
                o.axis = i < 6 ? AxisKind(int(AxisKind::kX) + i) : AxisKind::kSlider;
                o.offset = uint32_t(i) * 4;
                o.id = uint32_t(i);
                Utf8ToWide(kSdlAxisNames[i], o.name, kObjectNameLength);
                objects.push_back(o);
            }
            for (int i = 0; i < c.hatCount && i < kSdlHats; ++i) {
                DeviceObject o;
                o.type = ObjectType::kPov;
                o.offset = 32 + uint32_t(i) * 4;
                o.id = 100 + uint32_t(i);
                Utf8ToWide(("Hat " + std::to_string(i)).c_str(), o.name, kObjectNameLength);
                objects.push_back(o);
            }
            for (int i = 0; i < c.buttonCount && i < kSdlButtons; ++i) {
                DeviceObject o;
                o.type = ObjectType::kButton;
                o.offset = 48 + uint32_t(i);
                o.id = 200 + uint32_t(i);
                Utf8ToWide(("Button " + std::to_string(i + 1)).c_str(), o.name, kObjectNameLength);
                objects.push_back(o);
            }
        }
        for (const DeviceObject& o : objects) {
            if (!visit(o, user))
                return;
        }
    }

private:
    bool Gone() {
        if (!m_controller)
            return false;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        return !m_controller->present;
    }

    std::shared_ptr<SdlShared> m_shared;
    SdlDeviceKind m_kind;
    std::shared_ptr<SdlController> m_controller;
};

class SdlInterface final : public Interface {
public:
    explicit SdlInterface(std::shared_ptr<SdlShared> shared) : m_shared(std::move(shared)) {}
    Device* CreateSystemMouse() override { return CreateSystem(SdlDeviceKind::Mouse); }
    Device* CreateSystemKeyboard() override { return CreateSystem(SdlDeviceKind::Keyboard); }
    void EnumControllers(VisitController visit, void* user) override {
        std::vector<ControllerInstance> list;
        {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            if (!m_shared->windowPresent)
                return;
            for (const auto& c : m_shared->controllers) {
                if (!c->present)
                    continue;
                ControllerInstance instance{};
                instance.instanceId = c->instanceId;
                Utf8ToWide(c->name.c_str(), instance.productName, kProductNameLength);
                list.push_back(instance);
            }
        }
        for (const ControllerInstance& instance : list) {
            if (!visit(instance, user))
                return;
        }
    }
    Device* CreateDevice(uint64_t instanceId) override {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        for (const auto& c : m_shared->controllers) {
            if (c->present && c->instanceId == instanceId)
                return new SdlDevice(m_shared, SdlDeviceKind::Joystick, c);
        }
        return nullptr;
    }
    uint32_t XInputGetState(uint32_t userIndex, XInputState* state) override {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (userIndex >= kXInputUsers || !m_shared->slots[userIndex] || !m_shared->slots[userIndex]->present)
            return kXInputNotConnected;
        const SdlController& c = *m_shared->slots[userIndex];
        if (!state)
            return 0;
        XInputGamepad& g = state->gamepad;
        g = {};
        static constexpr struct {
            int sdl;
            uint16_t bit;
        } kMap[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
                    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
                    {SDL_CONTROLLER_BUTTON_START, 0x0010},      {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
                    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
                    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
                    {SDL_CONTROLLER_BUTTON_A, 0x1000},          {SDL_CONTROLLER_BUTTON_B, 0x2000},
                    {SDL_CONTROLLER_BUTTON_X, 0x4000},          {SDL_CONTROLLER_BUTTON_Y, 0x8000}};
        for (const auto& m : kMap) {
            if (c.buttons[m.sdl])
                g.buttons |= m.bit;
        }
        // Up is positive here and down in SDL.
        auto up = [](int16_t v) { return int16_t(v == -32768 ? 32767 : -v); };
        g.thumbLX = c.axes[SDL_CONTROLLER_AXIS_LEFTX];
        g.thumbLY = up(c.axes[SDL_CONTROLLER_AXIS_LEFTY]);
        g.thumbRX = c.axes[SDL_CONTROLLER_AXIS_RIGHTX];
        g.thumbRY = up(c.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
        auto trigger = [](int16_t v) { return uint8_t(v <= 0 ? 0 : (int32_t(v) * 255) / 32767); };
        g.leftTrigger = trigger(c.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
        g.rightTrigger = trigger(c.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
        ++state->packetNumber;
        return 0;
    }
    uint32_t XInputSetState(uint32_t userIndex, const XInputVibration& vibration) override {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (userIndex >= kXInputUsers || !m_shared->slots[userIndex] || !m_shared->slots[userIndex]->present)
            return kXInputNotConnected;
        // Renewed at every read, so the rumble stops soon after reads stop.
        if (SDL_GameController* controller = m_shared->slots[userIndex]->controller)
            SDL_GameControllerRumble(controller, vibration.leftMotorSpeed, vibration.rightMotorSpeed,
                                     kRumbleMilliseconds);
        return 0;
    }

private:
    Device* CreateSystem(SdlDeviceKind kind) {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (!m_shared->windowPresent)
            return nullptr;
        return new SdlDevice(m_shared, kind, nullptr);
    }

    std::shared_ptr<SdlShared> m_shared;
};

// Opens a device SDL announced; pumping thread, lock held.
void OpenSdlController(SdlShared& shared, int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks())
        return;
    const uint16_t vendor = SDL_JoystickGetDeviceVendor(deviceIndex);
    const uint16_t product = SDL_JoystickGetDeviceProduct(deviceIndex);
    auto c = std::make_shared<SdlController>();
    c->vendor = vendor;
    c->product = product;
    if (IsSdlUserIndexController(vendor, product) && SDL_IsGameController(deviceIndex)) {
        int slot = 0;
        while (slot < int(kXInputUsers) && shared.slots[slot] && shared.slots[slot]->present)
            ++slot;
        if (slot == int(kXInputUsers))
            return;
        c->controller = SDL_GameControllerOpen(deviceIndex);
        if (!c->controller)
            return;
        c->joystick = SDL_GameControllerGetJoystick(c->controller);
        c->userIndexSide = true;
        c->slot = slot;
        shared.slots[slot] = c;
    } else {
        c->joystick = SDL_JoystickOpen(deviceIndex);
        if (!c->joystick)
            return;
        c->axisCount = SDL_JoystickNumAxes(c->joystick);
        c->hatCount = SDL_JoystickNumHats(c->joystick);
        c->buttonCount = SDL_JoystickNumButtons(c->joystick);
        for (int i = 0; i < c->hatCount && i < kSdlHats; ++i)
            c->hats[i] = SDL_JoystickGetHat(c->joystick, i);
        for (int i = 0; i < c->axisCount && i < kSdlAxes; ++i)
            c->axes[i] = SDL_JoystickGetAxis(c->joystick, i);
    }
    c->instanceId = uint64_t(SDL_JoystickInstanceID(c->joystick));
    const char* name = SDL_JoystickName(c->joystick);
    c->name = name ? name : "";
    shared.controllers.push_back(c);
}

void CloseSdlController(SdlController& c) {
    if (c.controller)
        SDL_GameControllerClose(c.controller);
    else if (c.joystick)
        SDL_JoystickClose(c.joystick);
    c.controller = nullptr;
    c.joystick = nullptr;
    c.present = false;
}

SdlController* FindSdlController(SdlShared& shared, SDL_JoystickID id, bool userIndexSide) {
    for (const auto& c : shared.controllers) {
        if (c->present && c->instanceId == uint64_t(id) && c->userIndexSide == userIndexSide)
            return c.get();
    }
    return nullptr;
}

} // namespace

void StartSdlInput() {
    if (!g_sdl)
        g_sdl = std::make_shared<SdlShared>();
}

void StopSdlInput() {
    std::shared_ptr<SdlShared> shared = g_sdl;
    if (!shared)
        return;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        for (const auto& c : shared->controllers)
            CloseSdlController(*c);
        shared->controllers.clear();
        for (auto& slot : shared->slots)
            slot.reset();
        shared->windowPresent = false;
    }
    g_sdl.reset();
}

bool IsSdlInputStarted() { return g_sdl != nullptr; }

void SetSdlWindowPresent(bool present) {
    if (std::shared_ptr<SdlShared> shared = CurrentSdl()) {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->windowPresent = present;
    }
}

bool IsRelativeMouseRequested() {
    std::shared_ptr<SdlShared> shared = CurrentSdl();
    if (!shared)
        return false;
    std::lock_guard<std::mutex> hold(shared->lock);
    return shared->relativeRequested;
}

void ApplySdlRequests() {
    std::shared_ptr<SdlShared> shared = CurrentSdl();
    if (!shared)
        return;
    bool relative;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        relative = shared->relativeRequested && shared->windowPresent;
    }
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != relative)
        SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

void FeedSdlEvent(const void* event) {
    std::shared_ptr<SdlShared> shared = CurrentSdl();
    if (!shared || !event)
        return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    std::lock_guard<std::mutex> hold(shared->lock);
    SdlShared& s = *shared;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            s.keys[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
        break;
    case SDL_MOUSEMOTION:
        s.mouseX += e.motion.xrel;
        s.mouseY += e.motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
        s.wheel += (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * kWheelNotch;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL: 1 left, 2 middle, 3 right, 4-5 extra; here: 0 left, 1 right, 2 middle, 3-7 extra.
        static constexpr int kOrder[] = {-1, 0, 2, 1, 3, 4, 5, 6, 7};
        const int b = e.button.button < 9 ? kOrder[e.button.button] : -1;
        if (b >= 0)
            s.mouseButtons[b] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys held while focus left are let go.
            std::memset(s.keys, 0, sizeof(s.keys));
            std::memset(s.mouseButtons, 0, sizeof(s.mouseButtons));
        }
        break;
    case SDL_JOYDEVICEADDED:
        OpenSdlController(s, e.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        for (const auto& c : s.controllers) {
            if (c->present && c->instanceId == uint64_t(e.jdevice.which))
                CloseSdlController(*c);
        }
        break;
    case SDL_JOYAXISMOTION:
        if (SdlController* c = FindSdlController(s, e.jaxis.which, false)) {
            if (e.jaxis.axis < kSdlAxes)
                c->axes[e.jaxis.axis] = e.jaxis.value;
        }
        break;
    case SDL_JOYHATMOTION:
        if (SdlController* c = FindSdlController(s, e.jhat.which, false)) {
            if (e.jhat.hat < kSdlHats)
                c->hats[e.jhat.hat] = e.jhat.value;
        }
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (SdlController* c = FindSdlController(s, e.jbutton.which, false)) {
            if (e.jbutton.button < kSdlButtons)
                c->buttons[e.jbutton.button] = e.type == SDL_JOYBUTTONDOWN;
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (SdlController* c = FindSdlController(s, e.caxis.which, true)) {
            if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                c->axes[e.caxis.axis] = e.caxis.value;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (SdlController* c = FindSdlController(s, e.cbutton.which, true)) {
            if (e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
                c->buttons[e.cbutton.button] = e.type == SDL_CONTROLLERBUTTONDOWN;
        }
        break;
    default:
        break;
    }
}

Interface* CreateSdlInterface() {
    std::shared_ptr<SdlShared> shared = CurrentSdl();
    return shared ? new SdlInterface(shared) : nullptr;
}

} // namespace Platform::Input
