#include "app/input/directinputpad.h"
#include "app/input/inputmanager.h"
#include "app/input/mappeddirectinputpad.h"
#include "app/input/virtualpad.h"
#include "app/input/xinputpad.h"
#include "platform/input/inputdevices.h"
#include "tests/app/input/padclock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Platform::Input::JoystickState;
using Platform::Input::ScriptedSetup;

Platform::Input::ScriptedController ControllerOf(uint64_t id, uint16_t vendor, uint16_t product) {
    Platform::Input::ScriptedController c;
    c.instanceId = id;
    c.vendorId = vendor;
    c.productId = product;
    return c;
}

Platform::Input::DeviceObject DeviceObjectOf(Platform::Input::ObjectType type, Platform::Input::AxisKind axis, uint32_t id,
                                     const char* name) {
    Platform::Input::DeviceObject o;
    o.type = type;
    o.axis = axis;
    o.id = id;
    for (uint32_t i = 0; name[i]; ++i)
        o.name[i] = char16_t(name[i]);
    return o;
}

class ControllerPadTest : public InputTest::PadClockTest {
protected:
    void TearDown() override {
        pads.clear();
        delete input;
        Platform::Input::InstallScript(nullptr);
        PadClockTest::TearDown();
    }
    // Opens the controllers of the script as pads, initialised and read once (acquiring).
    void Open() {
        Platform::Input::InstallScript(&setup);
        input = Platform::Input::CreateInterface();
        for (auto& c : setup.controllers) {
            auto pad = std::make_unique<MappedDirectInputPad>(input->CreateDevice(c.instanceId));
            ASSERT_TRUE(pad->Initialise());
            pad->UpdateWithMap(nullptr);
            pads.push_back(std::move(pad));
        }
    }
    JoystickState* State(size_t i) { return ScriptedSetup::Joystick(setup.controllers[i].device); }

    ScriptedSetup setup;
    Platform::Input::Interface* input = nullptr;
    std::vector<std::unique_ptr<MappedDirectInputPad>> pads;
};

TEST_F(ControllerPadTest, FixedLayoutModelsAreColumnsOfOneTable) {
    const uint16_t ids[][2] = {{0x0925, 0x8866}, {0x0C12, 0x0005}, {0x0E8F, 0x0001},
                               {0x6666, 0x0667}, {0x045E, 0x0289}, {0x0738, 0x4516}};
    const int32_t models[] = {1, 2, 3, 9, 4, 5};
    for (uint64_t i = 0; i < 6; ++i)
        setup.controllers.push_back(ControllerOf(i + 1, ids[i][0], ids[i][1]));
    Open();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pads[i]->GetModelNumber(), models[i]);

    struct Row {
        const char* what;
        int32_t joystickButton; // -1: none
        uint32_t pov;
        int32_t z, rz;
        int32_t expected[6]; // pad button down per model column (-1: none)
    };
    const int32_t none = -1;
    const Row rows[] = {
        {"b0", 0, 0xFFFFFFFF, -32768, -32768, {Pad::Button3, Pad::Button3, Pad::Button3, Pad::Button3, Pad::Button1, Pad::Button1}},
        {"b1", 1, 0xFFFFFFFF, -32768, -32768, {Pad::Button4, Pad::Button4, Pad::Button4, Pad::Button4, Pad::Button4, Pad::Button4}},
        {"b2", 2, 0xFFFFFFFF, -32768, -32768, {Pad::Button1, Pad::Button1, Pad::Button1, Pad::Button1, Pad::Button2, Pad::Button2}},
        {"b4", 4, 0xFFFFFFFF, -32768, -32768, {Pad::ShoulderLeft1, Pad::ShoulderLeft1, Pad::ShoulderLeft2, Pad::ShoulderLeft1, Pad::ShoulderRight2, Pad::ShoulderRight2}},
        {"b5", 5, 0xFFFFFFFF, -32768, -32768, {Pad::ShoulderLeft2, Pad::ShoulderRight1, Pad::ShoulderRight2, Pad::ShoulderRight1, Pad::ShoulderLeft2, Pad::ShoulderLeft2}},
        {"b6", 6, 0xFFFFFFFF, -32768, -32768, {Pad::ShoulderRight2, Pad::ShoulderLeft2, Pad::ShoulderLeft1, Pad::ShoulderLeft2, Pad::Start, Pad::Start}},
        {"b7", 7, 0xFFFFFFFF, -32768, -32768, {Pad::ShoulderRight1, Pad::ShoulderRight2, Pad::ShoulderRight1, Pad::ShoulderRight2, Pad::Select, Pad::Select}},
        {"b8", 8, 0xFFFFFFFF, -32768, -32768, {Pad::Start, Pad::StickLeft, Pad::StickLeft, Pad::Select, Pad::StickLeft, Pad::StickLeft}},
        {"b9", 9, 0xFFFFFFFF, -32768, -32768, {Pad::Select, Pad::Select, Pad::Select, Pad::StickLeft, Pad::StickRight, Pad::StickRight}},
        {"b10", 10, 0xFFFFFFFF, -32768, -32768, {Pad::StickLeft, Pad::StickRight, Pad::Start, Pad::StickRight, none, Pad::ShoulderLeft1}},
        {"b11", 11, 0xFFFFFFFF, -32768, -32768, {Pad::StickRight, Pad::Start, Pad::StickRight, Pad::Start, none, Pad::ShoulderRight1}},
        {"b12", 12, 0xFFFFFFFF, -32768, -32768, {none, none, none, Pad::PadUp, none, none}},
        {"b15", 15, 0xFFFFFFFF, -32768, -32768, {none, none, none, Pad::PadLeft, none, none}},
        {"pov 0", none, 0, -32768, -32768, {Pad::PadUp, Pad::PadUp, Pad::PadUp, none, Pad::PadUp, Pad::PadUp}},
        {"pov 27000", none, 27000, -32768, -32768, {Pad::PadLeft, Pad::PadLeft, Pad::PadLeft, none, Pad::PadLeft, Pad::PadLeft}},
        {"z pressed", none, 0xFFFFFFFF, -32767, -32768, {none, none, none, none, Pad::ShoulderLeft1, none}},
        {"rz pressed", none, 0xFFFFFFFF, -32768, -30000, {none, none, none, none, Pad::ShoulderRight1, none}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (size_t m = 0; m < 6; ++m) {
            JoystickState* s = State(m);
            for (uint8_t& b : s->buttons)
                b = 0;
            if (r.joystickButton >= 0)
                s->buttons[r.joystickButton] = 0x80;
            s->pov[0] = r.pov;
            s->z = r.z;
            s->rz = r.rz;
            s->x = s->y = s->rx = s->ry = 0;
            pads[m]->UpdateWithMap(nullptr);
            for (int32_t b = 0; b < Pad::NbButtons; ++b) {
                SCOPED_TRACE(::testing::Message() << "model " << models[m] << " button " << b);
                EXPECT_EQ(pads[m]->IsButtonDown(b, 0), b == r.expected[m]);
            }
        }
    }
    // Diagonal hats: model 1 presses both directions, the others neither.
    for (size_t m = 0; m < 6; ++m) {
        JoystickState* s = State(m);
        *s = {};
        s->pov[0] = 4500;
        s->z = s->rz = -32768;
        pads[m]->UpdateWithMap(nullptr);
        SCOPED_TRACE(models[m]);
        EXPECT_EQ(pads[m]->IsButtonDown(Pad::PadUp, 0), m == 0);
        EXPECT_EQ(pads[m]->IsButtonDown(Pad::PadRight, 0), m == 0);
    }
    // Sticks: left (x, -y) everywhere; the right stick's axes by model, after the dead zone.
    const float rightX[6] = {0.5f, 0.25f, 0.25f, 0.5f, 0.75f, 0.75f};
    const float rightY[6] = {-0.25f, -0.5f, -0.5f, -0.25f, -0.5f, -0.5f};
    for (size_t m = 0; m < 6; ++m) {
        JoystickState* s = State(m);
        *s = {};
        for (uint32_t& pov : s->pov)
            pov = 0xFFFFFFFF;
        s->x = 16384;
        s->y = 16384;
        s->z = 16384;
        s->rz = 8192;
        s->rx = 24576;
        s->ry = 16384;
        pads[m]->UpdateWithMap(nullptr);
        SCOPED_TRACE(models[m]);
        EXPECT_NEAR(pads[m]->GetStickValue(Pad::Left, 0).x, 0.5f, 1e-6f);
        EXPECT_NEAR(pads[m]->GetStickValue(Pad::Left, 0).y, -0.5f, 1e-6f);
        EXPECT_NEAR(pads[m]->GetStickValue(Pad::Right, 0).x, rightX[m], 1e-6f);
        EXPECT_NEAR(pads[m]->GetStickValue(Pad::Right, 0).y, rightY[m], 1e-6f);
    }
}

TEST_F(ControllerPadTest, GenericControllerThroughItsMap) {
    using Platform::Input::AxisKind;
    using Platform::Input::ObjectType;
    auto c = ControllerOf(1, 0x1234, 0x5678);
    c.device.objects = {DeviceObjectOf(ObjectType::kAxis, AxisKind::kX, 10, "X Axis"),
                        DeviceObjectOf(ObjectType::kAxis, AxisKind::kY, 11, "Y Axis"),
                        DeviceObjectOf(ObjectType::kAxis, AxisKind::kRz, 12, "Z Rotation"),
                        DeviceObjectOf(ObjectType::kAxis, AxisKind::kSlider, 13, "Throttle"),
                        DeviceObjectOf(ObjectType::kButton, AxisKind::kNone, 20, "Trigger"),
                        DeviceObjectOf(ObjectType::kButton, AxisKind::kNone, 21, "Thumb"),
                        DeviceObjectOf(ObjectType::kPov, AxisKind::kNone, 30, "Hat")};
    setup.controllers.push_back(c);
    Open();
    MappedDirectInputPad& pad = *pads[0];
    EXPECT_EQ(pad.GetModelNumber(), 8);
    EXPECT_EQ(setup.controllers[0].device.rangedObjects, (std::vector<uint32_t>{10, 11, 12, 13}));
    EXPECT_EQ(setup.controllers[0].device.cooperativeLevel, Platform::Input::kNonExclusive | Platform::Input::kForeground);

    auto bind = [](InputBinding& b, int32_t control, int32_t index) {
        b.device = InputBinding::kGameController;
        b.control = control;
        b.index = index;
    };
    InputMap map;
    bind(map.bindings[Pad::Button1], InputBinding::kButton, 1);
    bind(map.bindings[Pad::PadUp], InputBinding::kPovDirection, 0);
    bind(map.bindings[Pad::Start], InputBinding::kAxisX, 0); // an axis presses nothing
    bind(map.bindings[InputMap::LeftStickUp], InputBinding::kAxisY, 0);
    bind(map.bindings[InputMap::LeftStickDown], InputBinding::kAxisY, 0);
    bind(map.bindings[InputMap::LeftStickLeft], InputBinding::kButton, 0);
    bind(map.bindings[InputMap::LeftStickRight], InputBinding::kAxisX, 0);
    bind(map.bindings[InputMap::RightStickUp], InputBinding::kPovDirection, 0);
    bind(map.bindings[InputMap::RightStickDown], InputBinding::kPovDirection, 18000);
    bind(map.bindings[InputMap::RightStickRight], InputBinding::kSlider, 0);
    bind(map.bindings[InputMap::RightStickLeft], InputBinding::kRotationZ, 0);

    struct Row {
        const char* what;
        int32_t x, y, rz, slider;
        uint32_t pov;
        std::initializer_list<int32_t> buttons;
        bool b1, padUp, start;
        float lx, ly, rx, ry;
    };
    const Row rows[] = {
        {"rest", 0, 0, 0, 0, 0xFFFFFFFF, {}, false, false, false, 0, 0, 0, 0},
        {"y fully forward", 0, -32768, 0, 0, 0xFFFFFFFF, {}, false, false, false, 0, 1, 0, 0},
        {"y fully back", 0, 32767, 0, 0, 0xFFFFFFFF, {}, false, false, false, 0, -32767.0f / 32768, 0, 0},
        {"x right", 32767, 0, 0, 0, 0xFFFFFFFF, {}, false, false, true, 32767.0f / 32768, 0, 0, 0},
        {"x left is cut", -32768, 0, 0, 0, 0xFFFFFFFF, {}, false, false, false, 0, 0, 0, 0},
        {"button pushes left", 0, 0, 0, 0, 0xFFFFFFFF, {0}, false, false, false, -1, 0, 0, 0},
        {"button 1", 0, 0, 0, 0, 0xFFFFFFFF, {1}, true, false, false, 0, 0, 0, 0},
        {"hat up", 0, 0, 0, 0, 0, {}, false, true, false, 0, 0, 0, 1},
        {"hat down", 0, 0, 0, 0, 18000, {}, false, false, false, 0, 0, 0, -1},
        {"slider and rz", 0, 0, -16384, 32767, 0xFFFFFFFF, {}, false, false, false, 0, 0, 32767.0f / 32768 - 0.5f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        JoystickState* s = State(0);
        *s = {};
        s->x = r.x;
        s->y = r.y;
        s->rz = r.rz;
        s->slider[0] = r.slider;
        s->pov[0] = r.pov;
        for (int32_t b : r.buttons)
            s->buttons[b] = 0x80;
        pad.UpdateWithMap(&map);
        EXPECT_EQ(pad.IsButtonDown(Pad::Button1, 0), r.b1);
        EXPECT_EQ(pad.IsButtonDown(Pad::PadUp, 0), r.padUp);
        EXPECT_FALSE(pad.IsButtonDown(Pad::Start, 0));
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).x, r.lx, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).y, r.ly, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Right, 0).x, r.rx, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Right, 0).y, r.ry, 1e-5f);
    }

    // Names for the controls menu.
    char16_t name[kInputNameLength];
    pad.GetControlName(map.bindings[Pad::Button1], name);
    EXPECT_EQ(std::u16string(name), u"Thumb");
    pad.GetControlName(map.bindings[Pad::PadUp], name);
    EXPECT_EQ(std::u16string(name), u"Hat");
    pad.GetControlName(map.bindings[InputMap::RightStickLeft], name);
    EXPECT_EQ(std::u16string(name), u"Z Rotation");
    pad.GetControlName(map.bindings[InputMap::RightStickRight], name);
    EXPECT_EQ(std::u16string(name), u"Throttle");
    InputBinding slider1 = map.bindings[InputMap::RightStickRight];
    slider1.index = 1;
    pad.GetControlName(slider1, name);
    EXPECT_EQ(name[0], 0);
}

TEST_F(ControllerPadTest, CaptureOnTheLastRead) {
    setup.controllers.push_back(ControllerOf(1, 0x1234, 0x5678));
    Open();
    MappedDirectInputPad& pad = *pads[0];
    struct Row {
        const char* what;
        int32_t button;
        uint32_t pov;
        int32_t axes[8]; // x y z rx ry rz s0 s1
        bool captured;
        int32_t control, index;
    };
    const Row rows[] = {
        {"nothing", -1, 0xFFFFFFFF, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {"x 27000", -1, 0xFFFFFFFF, {27000, 0, 0, 0, 0, 0, 0, 0}, true, 3, 0},
        {"x 26000", -1, 0xFFFFFFFF, {26000, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {"largest wins", -1, 0xFFFFFFFF, {27000, -30000, 0, 0, 0, 28000, 0, 0}, true, 4, 0},
        {"tie keeps the first", -1, 0xFFFFFFFF, {0, 0, 30000, 0, -30000, 0, 0, 0}, true, 5, 0},
        {"slider 1", -1, 0xFFFFFFFF, {0, 0, 0, 0, 0, 0, 0, -32768}, true, 9, 1},
        {"hat before axes", -1, 9000, {32767, 0, 0, 0, 0, 0, 0, 0}, true, 2, 9000},
        {"button first", 77, 9000, {32767, 0, 0, 0, 0, 0, 0, 0}, true, 1, 77},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        JoystickState* s = State(0);
        *s = {};
        if (r.button >= 0)
            s->buttons[r.button] = 0x80;
        for (uint32_t& pov : s->pov)
            pov = 0xFFFFFFFF;
        s->pov[0] = r.pov;
        int32_t* axes[8] = {&s->x, &s->y, &s->z, &s->rx, &s->ry, &s->rz, &s->slider[0], &s->slider[1]};
        for (int32_t i = 0; i < 8; ++i)
            *axes[i] = r.axes[i];
        pad.UpdateWithMap(nullptr);
        InputBinding b;
        EXPECT_EQ(pad.CaptureBinding(&b), r.captured);
        if (r.captured) {
            EXPECT_EQ(b.device, 3);
            EXPECT_EQ(b.control, r.control);
            EXPECT_EQ(b.index, r.index);
        }
    }
}

TEST_F(ControllerPadTest, InitialisationAndReadFailures) {
    using Platform::Input::AxisKind;
    using Platform::Input::ObjectType;
    auto refusing = ControllerOf(1, 0x0925, 0x8866);
    refusing.device.objects = {DeviceObjectOf(ObjectType::kAxis, AxisKind::kX, 1, "X"),
                               DeviceObjectOf(ObjectType::kAxis, AxisKind::kY, 2, "Y"),
                               DeviceObjectOf(ObjectType::kAxis, AxisKind::kZ, 3, "Z")};
    refusing.device.refuseRangeObjectId = 2;
    setup.controllers.push_back(refusing);
    auto noLevel = ControllerOf(2, 0x0925, 0x8866);
    noLevel.device.refuseCooperativeLevel = true;
    setup.controllers.push_back(noLevel);
    setup.controllers.push_back(ControllerOf(3, 0x0925, 0x8866));
    Platform::Input::InstallScript(&setup);
    input = Platform::Input::CreateInterface();
    {
        MappedDirectInputPad pad(input->CreateDevice(1));
        EXPECT_FALSE(pad.Initialise());
        EXPECT_EQ(setup.controllers[0].device.rangedObjects, (std::vector<uint32_t>{1})); // stops at the refusal
        MappedDirectInputPad pad2(input->CreateDevice(2));
        EXPECT_FALSE(pad2.Initialise());
    }
    MappedDirectInputPad pad(input->CreateDevice(3));
    ASSERT_TRUE(pad.Initialise());
    pad.UpdateWithMap(nullptr); // acquires
    JoystickState* s = State(2);
    s->buttons[2] = 0x80;
    pad.UpdateWithMap(nullptr);
    ASSERT_TRUE(pad.IsButtonDown(Pad::Button1, 0));
    const int64_t time = pad.GetCurrentRealTime();
    // A read failure after a good poll keeps the previous state.
    setup.controllers[2].device.readFails = true;
    Step(10);
    pad.UpdateWithMap(nullptr);
    EXPECT_TRUE(pad.IsButtonDown(Pad::Button1, 0));
    EXPECT_EQ(pad.GetCurrentRealTime(), time);
    // A failed poll resets the pad and acquires again, a bounded number of times.
    setup.controllers[2].device.readFails = false;
    setup.controllers[2].device.inputLost = true;
    setup.controllers[2].device.regainOnAcquire = false;
    const int32_t calls = setup.controllers[2].device.acquireCalls;
    pad.UpdateWithMap(nullptr);
    EXPECT_FALSE(pad.IsButtonDown(Pad::Button1, 0));
    EXPECT_EQ(setup.controllers[2].device.acquireCalls - calls, 2);
    // Unplugged: reset on every read.
    setup.controllers[2].device.unplugged = true;
    pad.UpdateWithMap(nullptr);
    EXPECT_FALSE(pad.IsButtonDown(Pad::Button1, 0));
    EXPECT_TRUE(pad.IsConnected());
}

TEST_F(ControllerPadTest, UserIndexPadReadsTriggersThumbsAndDrivesMotors) {
    setup.xinput[1].connected = true;
    Platform::Input::InstallScript(&setup);
    input = Platform::Input::CreateInterface();
    XInputPad pad(1, input);
    Platform::Input::XInputGamepad& g = setup.xinput[1].state.gamepad;
    struct Row {
        const char* what;
        uint16_t buttons;
        uint8_t lt, rt;
        int16_t lx, ly;
        int32_t down; // a pad button expected down (-1 none)
        float lx1, ly1;
    };
    const Row rows[] = {
        {"rest", 0, 0, 0, 0, 0, -1, 0, 0},
        {"trigger 30", 0, 30, 0, 0, 0, -1, 0, 0},
        {"trigger 31", 0, 31, 0, 0, 0, Pad::ShoulderLeft1, 0, 0},
        {"right trigger", 0, 0, 200, 0, 0, Pad::ShoulderRight1, 0, 0},
        {"A", 0x1000, 0, 0, 0, 0, Pad::Button1, 0, 0},
        {"X", 0x4000, 0, 0, 0, 0, Pad::Button2, 0, 0},
        {"Y", 0x8000, 0, 0, 0, 0, Pad::Button3, 0, 0},
        {"B", 0x2000, 0, 0, 0, 0, Pad::Button4, 0, 0},
        {"shoulder", 0x0100, 0, 0, 0, 0, Pad::ShoulderLeft2, 0, 0},
        {"back", 0x0020, 0, 0, 0, 0, Pad::Select, 0, 0},
        {"start", 0x0010, 0, 0, 0, 0, Pad::Start, 0, 0},
        {"dpad left", 0x0004, 0, 0, 0, 0, Pad::PadLeft, 0, 0},
        {"right thumb", 0x0080, 0, 0, 0, 0, Pad::StickRight, 0, 0},
        {"thumb in the dead zone", 0, 0, 0, 8000, 0, -1, 0, 0},
        {"thumb out", 0, 0, 0, 16000, -16000, -1, 16000.0f / 32767, -16000.0f / 32767},
        {"thumb corner", 0, 0, 0, 32767, 32767, -1, 0.70710678f, 0.70710678f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        g = {};
        g.buttons = r.buttons;
        g.leftTrigger = r.lt;
        g.rightTrigger = r.rt;
        g.thumbLX = r.lx;
        g.thumbLY = r.ly;
        pad.Update();
        EXPECT_TRUE(pad.IsConnected());
        for (int32_t b = 0; b < Pad::NbButtons; ++b)
            EXPECT_EQ(pad.IsButtonDown(b, 0), b == r.down) << b;
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).x, r.lx1, 1e-5f);
        EXPECT_NEAR(pad.GetStickValue(Pad::Left, 0).y, r.ly1, 1e-5f);
    }
    g = {};
    g.leftTrigger = 31;
    pad.Update();
    EXPECT_NEAR(pad.GetButtonValue(Pad::ShoulderLeft1, 0), 31.0f / 255.0f, 1e-6f);

    // Motors: the effects' values, sent in every connected read.
    pad.AddVibration(0, 0.5f, 1.0f);
    pad.AddVibration(1, 1.0f, 1.0f);
    const int32_t sets = setup.xinput[1].setCalls;
    pad.Update();
    EXPECT_EQ(setup.xinput[1].setCalls, sets + 1);
    EXPECT_EQ(setup.xinput[1].vibration.leftMotorSpeed, 32767);
    EXPECT_EQ(setup.xinput[1].vibration.rightMotorSpeed, 65535);
    Pad::SetVibrationOffOption(true);
    pad.Update();
    EXPECT_EQ(setup.xinput[1].vibration.leftMotorSpeed, 0);
    EXPECT_EQ(setup.xinput[1].vibration.rightMotorSpeed, 0);
    Pad::SetVibrationOffOption(false);

    // Unplugged: reset every read, no frame times; back at the same user index.
    g.buttons = 0x1000;
    pad.Update();
    ASSERT_TRUE(pad.IsButtonDown(Pad::Button1, 0));
    setup.xinput[1].connected = false;
    pad.Update();
    EXPECT_TRUE(pad.WasJustDisconnected());
    EXPECT_FALSE(pad.IsConnected());
    EXPECT_FALSE(pad.IsButtonDown(Pad::Button1, 0));
    EXPECT_EQ(pad.GetCurrentRealTime(), 0);
    pad.Update();
    EXPECT_FALSE(pad.WasJustDisconnected());
    setup.xinput[1].connected = true;
    pad.Update();
    EXPECT_TRUE(pad.WasJustConnected());
    EXPECT_TRUE(pad.IsButtonDown(Pad::Button1, 0));
}

TEST_F(ControllerPadTest, KeyboardProfileSelectedSendsMotorsZero) {
    setup.controllers.push_back(ControllerOf(1, 0x045E, 0x028E));
    setup.xinput[0].connected = true;
    Platform::Input::InstallScript(&setup);
    InputManager* manager = InputManager::Create();
    VirtualPad* virtualPad = manager->GetVirtualPad();
    auto* xinput = dynamic_cast<XInputPad*>(virtualPad->GetEntry(4)->device);
    ASSERT_NE(xinput, nullptr);
    manager->SelectDevice(4);
    virtualPad->AddVibration(2, 1.0f, 10.0f);
    manager->Update();
    EXPECT_EQ(setup.xinput[0].vibration.leftMotorSpeed, 65535);
    manager->SelectDevice(0);
    for (int32_t i = 0; i < 3; ++i) {
        manager->Update();
        EXPECT_EQ(setup.xinput[0].vibration.leftMotorSpeed, 0);
        EXPECT_EQ(setup.xinput[0].vibration.rightMotorSpeed, 0);
    }
    InputManager::Destroy();
}

} // namespace
