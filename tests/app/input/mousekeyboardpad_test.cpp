#include "app/input/mousekeyboardpad.h"

#include "app/inputsettings.h"
#include "app/mouse.h"
#include "platform/input/inputdevices.h"
#include "platform/sysparams/sysparams.h"
#include "tests/app/input/padclock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Platform::Input::ScriptedSetup;

constexpr int32_t kMkUp = 0xC8, kMkDown = 0xD0, kMkLeft = 0xCB, kMkRight = 0xCD, kMkTab = 0x0F, kMkLeftAlt = 0x38, kMkEsc = 0x01;
constexpr int32_t kMkW = 0x11, kMkA = 0x1E, kMkS = 0x1F, kMkD = 0x20, kMkSpace = 0x39, kMkQ = 0x10;

class MouseKeyboardPadTest : public InputTest::PadClockTest {
protected:
    void SetUp() override {
        PadClockTest::SetUp();
        Platform::SysParams::ResetForTests();
        Mouse::SetButtonsSwapped(false);
        InputSettings::SetHighProfileToggle(false);
        MouseKeyboardPad::SetCursorPosition(640, 360);
        MouseKeyboardPad::SetMouseLookActive(false);
        // A DEL-and-arrows profile.
        Bind(Pad::Button1, 1, kMkSpace);
        Bind(Pad::Button2, 2, 1); // right mouse button
        Bind(Pad::Button3, 1, kMkTab);
        Bind(Pad::ShoulderRight1, 1, kMkQ);
        Bind(Pad::Start, 1, 0x1C);
        Bind(InputMap::LeftStickUp, 1, kMkUp);
        Bind(InputMap::LeftStickDown, 1, kMkDown);
        Bind(InputMap::LeftStickLeft, 1, kMkLeft);
        Bind(InputMap::LeftStickRight, 1, kMkRight);
        Bind(InputMap::RightStickUp, 1, kMkW);
        Bind(InputMap::RightStickDown, 1, kMkS);
        Bind(InputMap::RightStickLeft, 1, kMkA);
        Bind(InputMap::RightStickRight, 1, kMkD);
    }
    void TearDown() override {
        pad.reset();
        delete input;
        Platform::Input::InstallScript(nullptr);
        Platform::SysParams::ResetForTests();
        Mouse::SetButtonsSwapped(false);
        InputSettings::SetHighProfileToggle(false);
        PadClockTest::TearDown();
    }
    void Bind(int32_t slot, int32_t device, int32_t index) {
        map.bindings[slot].device = device;
        map.bindings[slot].control = InputBinding::kButton;
        map.bindings[slot].index = index;
    }
    void Open(bool expectSetUp = true) {
        Platform::Input::InstallScript(&setup);
        input = Platform::Input::CreateInterface();
        Platform::Input::Device* mouse = input->CreateSystemMouse();
        Platform::Input::Device* keyboard = input->CreateSystemKeyboard();
        ASSERT_TRUE(mouse->SetDataFormat(Platform::Input::DataFormat::kMouseExtended));
        ASSERT_TRUE(keyboard->SetDataFormat(Platform::Input::DataFormat::kKeyboard));
        pad = std::make_unique<MouseKeyboardPad>(mouse, keyboard);
        // The first reads set the pad up and acquire the mouse, then the keyboard.
        pad->UpdateWithMap(&map);
        pad->UpdateWithMap(&map);
        ASSERT_EQ(pad->IsSetUpDone(), expectSetUp);
    }
    // One frame of 100 ms: these keys and mouse buttons down, this movement.
    void Frame(std::initializer_list<int32_t> keys, int32_t dx = 0, int32_t dy = 0,
               std::initializer_list<int32_t> buttons = {}, int32_t wheel = 0) {
        uint8_t* k = ScriptedSetup::Keys(setup.keyboard);
        for (int32_t i = 0; i < 256; ++i)
            k[i] = 0;
        for (int32_t key : keys)
            k[key] = 0x80;
        Platform::Input::MouseState* m = ScriptedSetup::Mouse(setup.mouse);
        *m = {};
        m->x = dx;
        m->y = dy;
        m->z = wheel;
        for (int32_t b : buttons)
            m->buttons[b] = 0x80;
        Step(100);
        pad->UpdateWithMap(&map);
    }
    bool Down(int32_t button) const { return pad->IsButtonDown(button, 0); }
    float StickX(int32_t s) const { return pad->GetStickValue(s, 0).x; }
    float StickY(int32_t s) const { return pad->GetStickValue(s, 0).y; }

    ScriptedSetup setup;
    Platform::Input::Interface* input = nullptr;
    std::unique_ptr<MouseKeyboardPad> pad;
    InputMap map;
};

TEST_F(MouseKeyboardPadTest, FrameScript) {
    Open();
    const float d = 1.0f / std::sqrt(2.0f);
    struct Row {
        const char* what;
        std::initializer_list<int32_t> keys;
        int32_t dx, dy;
        std::initializer_list<int32_t> mouseButtons;
        bool b1, b2, b3, justB1;
        float lx, ly, rx, ry;
        bool mouseLook;
    };
    const Row rows[] = {
        {"nothing", {}, 0, 0, {}, false, false, false, false, 0, 0, 0, 0, false},
        {"space and right button", {kMkSpace}, 0, 0, {1}, true, true, false, true, 0, 0, 0, 0, false},
        {"held", {kMkSpace}, 0, 0, {}, true, false, false, false, 0, 0, 0, 0, false},
        {"diagonal", {kMkUp, kMkRight}, 0, 0, {}, false, false, false, false, d, d, 0, 0, false},
        {"opposite keys", {kMkUp, kMkDown}, 0, 0, {}, false, false, false, false, 0, 0, 0, 0, false},
        {"mouse look", {}, 300, -250, {}, false, false, false, false, 0, 0, 150, 250 > 100 ? 100 : 0, true},
        {"still mouse", {}, 0, 0, {}, false, false, false, false, 0, 0, 0, 0, true},
        {"small move", {}, -20, 30, {}, false, false, false, false, 0, 0, -20, -30, true},
        {"camera key", {kMkA}, 50, 0, {}, false, false, false, false, 0, 0, -1, 0, false},
        {"camera diagonal", {kMkW, kMkD}, 0, 0, {}, false, false, false, false, 0, 0, d, d, false},
        {"tab", {kMkTab}, 0, 0, {}, false, false, true, false, 0, 0, 0, 0, false},
        {"alt+tab keeps it", {kMkTab, kMkLeftAlt}, 0, 0, {}, false, false, true, false, 0, 0, 0, 0, false},
        {"alt alone keeps it too", {kMkLeftAlt}, 0, 0, {}, false, false, true, false, 0, 0, 0, 0, false},
        {"released", {}, 0, 0, {}, false, false, false, false, 0, 0, 0, 0, false},
        {"alt+tab from up", {kMkTab, kMkLeftAlt}, 0, 0, {}, false, false, false, false, 0, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Frame(r.keys, r.dx, r.dy, r.mouseButtons);
        EXPECT_EQ(Down(Pad::Button1), r.b1);
        EXPECT_EQ(Down(Pad::Button2), r.b2);
        EXPECT_EQ(Down(Pad::Button3), r.b3);
        EXPECT_EQ(pad->IsButtonJustPressed(Pad::Button1, 0), r.justB1);
        EXPECT_EQ(pad->GetButtonValue(Pad::Button1, 0), r.b1 ? 1.0f : 0.0f);
        EXPECT_NEAR(StickX(Pad::Left), r.lx, 1e-5f);
        EXPECT_NEAR(StickY(Pad::Left), r.ly, 1e-5f);
        EXPECT_NEAR(StickX(Pad::Right), r.rx, 1e-5f);
        EXPECT_NEAR(StickY(Pad::Right), r.ry, 1e-5f);
        EXPECT_EQ(MouseKeyboardPad::IsMouseLookActive(), r.mouseLook);
    }
}

TEST_F(MouseKeyboardPadTest, MenuKeysWheelAndCursor) {
    Platform::SysParams::SetMouseSpeedForTests(5);
    Open();
    EXPECT_EQ(pad->GetSensitivity(), 5);
    Frame({kMkEsc, kMkLeftAlt});
    EXPECT_FALSE(pad->IsEscapeJustPressed()); // Alt+Escape belongs to the desktop
    Frame({kMkEsc});
    EXPECT_TRUE(pad->IsEscapeJustPressed());
    Frame({0x9C}, 0, 0, {0}, 240);
    EXPECT_TRUE(pad->IsEscapeJustReleased());
    EXPECT_TRUE(pad->IsEnterJustPressed()); // keypad Enter
    EXPECT_TRUE(pad->IsMouseLeftJustPressed());
    EXPECT_EQ(pad->GetMouseWheel(), 240);
    Frame({kMkUp, kMkLeft, 0x0E});
    EXPECT_TRUE(pad->IsUpJustPressed());
    EXPECT_TRUE(pad->IsLeftJustPressed());
    EXPECT_TRUE(pad->IsBackspaceJustPressed());
    EXPECT_TRUE(pad->IsMouseLeftJustReleased());
    EXPECT_EQ(pad->GetMouseWheel(), 0);
    // Cursor: sensitivity 5 moves 7 counts by 3, -7 by -3, and clamps at the edges.
    MouseKeyboardPad::SetCursorPosition(640, 360);
    Frame({}, 7, -7);
    EXPECT_EQ(MouseKeyboardPad::GetCursorX(), 643);
    EXPECT_EQ(MouseKeyboardPad::GetCursorY(), 357);
    Frame({}, 5000, 5000);
    EXPECT_EQ(MouseKeyboardPad::GetCursorX(), 1279);
    EXPECT_EQ(MouseKeyboardPad::GetCursorY(), 719);
    Frame({}, -5000, 0);
    EXPECT_EQ(MouseKeyboardPad::GetCursorX(), 0);
    EXPECT_EQ(MouseKeyboardPad::GetCursorY(), 719);
}

TEST_F(MouseKeyboardPadTest, DefaultSensitivityMovesTheCursorOneToOne) {
    Open();
    EXPECT_EQ(pad->GetSensitivity(), 10);
    Frame({}, 7, 0);
    EXPECT_EQ(MouseKeyboardPad::GetCursorX(), 647);
}

TEST_F(MouseKeyboardPadTest, TapToToggleTheHighProfileButton) {
    InputSettings::SetHighProfileToggle(true);
    Open();
    struct Row {
        bool q, expected;
    };
    // Frames of 100 ms: a 0.2 s tap latches; the next short tap frees; a 1 s press holds only.
    const Row rows[] = {{true, true},  {true, true},   {false, true}, {false, true}, {true, true},
                        {false, false}, {false, false}, {true, true},  {true, true},  {true, true},
                        {true, true},  {true, true},   {true, true},  {false, false}, {false, false}};
    int32_t frame = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(frame++);
        if (r.q)
            Frame({kMkQ});
        else
            Frame({});
        EXPECT_EQ(Down(Pad::ShoulderRight1), r.expected);
    }
    // Without the setting the button is an ordinary one.
    InputSettings::SetHighProfileToggle(false);
    Frame({kMkQ});
    Frame({});
    EXPECT_FALSE(Down(Pad::ShoulderRight1));
}

TEST_F(MouseKeyboardPadTest, CaptureAnyKeyAndSwappedButtons) {
    Open();
    struct CaptureRow {
        std::initializer_list<int32_t> keys;
        std::initializer_list<int32_t> buttons;
        bool captured;
        int32_t device, index;
    };
    const CaptureRow rows[] = {
        {{kMkEsc, 0x1C, 0x0E, 0xC5, 0xAE, 0xB0, 0xE5, 0xED, 0x90}, {}, false, 0, 0},
        {{kMkEsc, kMkA}, {}, true, 1, kMkA},
        {{kMkA}, {3}, true, 2, 3},
        {{}, {7}, true, 2, 7},
    };
    for (const CaptureRow& r : rows) {
        Frame(r.keys, 0, 0, r.buttons);
        InputBinding b;
        b.control = 5;
        EXPECT_EQ(pad->CaptureBinding(&b), r.captured);
        if (r.captured) {
            EXPECT_EQ(b.device, r.device);
            EXPECT_EQ(b.index, r.index);
            EXPECT_EQ(b.control, 5); // the control field is not changed
        }
    }
    // Any key: Escape and Pause never count, nor keys bound to Start or a stick direction.
    Frame({});
    Frame({kMkEsc, 0xC5, 0x1C, kMkUp});
    EXPECT_FALSE(pad->IsAnyKeyJustPressed(&map));
    EXPECT_TRUE(pad->IsAnyKeyJustPressed(nullptr));
    Frame({kMkSpace});
    EXPECT_TRUE(pad->IsAnyKeyJustPressed(&map));
    EXPECT_TRUE(pad->IsAnyKeyJustReleased(nullptr));
    EXPECT_FALSE(pad->IsAnyKeyJustReleased(&map)); // Enter and Up are reserved
    // Swapped buttons: the physical right button is button 0.
    Mouse::SetButtonsSwapped(true);
    Frame({}, 0, 0, {1});
    EXPECT_TRUE(pad->IsMouseLeftJustPressed());
    EXPECT_FALSE(Down(Pad::Button2));
}

TEST_F(MouseKeyboardPadTest, NamesFromTheDeviceObjectsOutsideObjectsIgnored) {
    Platform::Input::DeviceObject stray;
    stray.type = Platform::Input::ObjectType::kButton;
    stray.offset = 40; // no mouse button slot
    stray.name[0] = u'X';
    setup.mouse.objects.push_back(stray);
    Platform::Input::DeviceObject low = stray;
    low.offset = 3;
    setup.mouse.objects.push_back(low);
    Platform::Input::DeviceObject key;
    key.type = Platform::Input::ObjectType::kKey;
    key.offset = 256; // no key slot
    key.name[0] = u'K';
    setup.keyboard.objects.push_back(key);
    Open();
    EXPECT_EQ(std::u16string(pad->GetMouseButtonName(0)), u"Left Button");
    EXPECT_TRUE(pad->HasFifthMouseButton());
    EXPECT_EQ(pad->GetMouseButtonName(5)[0], 0);
    EXPECT_EQ(std::u16string(pad->GetKeyName(kMkSpace)), u"Key 57");
    char16_t name[kInputNameLength];
    pad->GetControlName(map.bindings[Pad::Button2], name);
    EXPECT_EQ(std::u16string(name), u"Right Button");
    pad->GetControlName(map.bindings[Pad::Button1], name);
    EXPECT_EQ(std::u16string(name), u"Key 57");
    InputBinding none;
    none.device = 3;
    pad->GetControlName(none, name);
    EXPECT_EQ(name[0], 0);
}

TEST_F(MouseKeyboardPadTest, FailuresKeepTheStateAndReacquireABoundedNumberOfTimes) {
    setup.keyboard.refuseCooperativeLevel = true;
    Open(false);
    setup.keyboard.refuseCooperativeLevel = false;
    pad->UpdateWithMap(&map);
    ASSERT_TRUE(pad->IsSetUpDone());
    pad->UpdateWithMap(&map);
    pad->UpdateWithMap(&map);
    EXPECT_EQ(setup.mouse.cooperativeLevel, Platform::Input::kExclusive | Platform::Input::kForeground);
    EXPECT_EQ(setup.keyboard.cooperativeLevel,
              Platform::Input::kNonExclusive | Platform::Input::kForeground | Platform::Input::kNoWinKey);
    Frame({kMkSpace});
    ASSERT_TRUE(Down(Pad::Button1));
    const int64_t time = pad->GetCurrentRealTime();
    // Focus lost and not coming back: one "input lost", then the loop ends.
    setup.mouse.inputLost = true;
    setup.mouse.regainOnAcquire = false;
    const int32_t before = setup.mouse.acquireCalls;
    Frame({});
    EXPECT_TRUE(Down(Pad::Button1));
    EXPECT_FALSE(pad->IsButtonJustPressed(Pad::Button1, 0));
    EXPECT_EQ(pad->GetCurrentRealTime(), time); // no frame times
    EXPECT_EQ(setup.mouse.acquireCalls - before, 2);
    EXPECT_EQ(setup.mouse.lostAnswers, 1);
    // Focus back: acquired again, read on the next frame.
    setup.mouse.regainOnAcquire = true;
    Frame({});
    Frame({});
    EXPECT_FALSE(Down(Pad::Button1));
    setup.keyboard.readFails = true;
    Frame({kMkSpace});
    EXPECT_FALSE(Down(Pad::Button1));
}

} // namespace
