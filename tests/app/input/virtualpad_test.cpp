#include "app/input/virtualpad.h"

#include "tests/app/input/testpads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using InputTest::TestKeyboardPad;
using InputTest::TestPad;

class VirtualPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyboard = new TestKeyboardPad();
        pad = new VirtualPad(keyboard);
    }
    void TearDown() override { delete pad; }

    TestPad* AddController(int32_t type) {
        auto* controller = new TestPad();
        EXPECT_TRUE(pad->AddDevice(controller, type, u"Controller", 7, 8));
        return controller;
    }

    TestKeyboardPad* keyboard = nullptr;
    VirtualPad* pad = nullptr;
};

TEST_F(VirtualPadTest, ProfilesShareTheKeyboardPadWithTheirOwnMaps) {
    struct Expected {
        const char16_t* name;
        uint16_t id;
    } const expected[] = {{u"KeyboardMouse2", 1}, {u"KeyboardMouse5", 2}, {u"Keyboard", 3}, {u"KeyboardAlt", 4}};
    EXPECT_EQ(pad->GetEntryCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const InputDeviceEntry* e = pad->GetEntry(i);
        EXPECT_EQ(e->device, keyboard);
        EXPECT_EQ(e->type, Pad::MouseKeyboardPad);
        EXPECT_EQ(std::u16string(e->name), expected[i].name);
        EXPECT_EQ(e->vendorId, expected[i].id);
        EXPECT_EQ(e->productId, expected[i].id);
        ASSERT_NE(e->map, nullptr);
        for (const InputBinding& b : e->map->bindings) {
            EXPECT_EQ(b.device, 0);
            EXPECT_EQ(b.control, 1);
            EXPECT_EQ(b.index, 0);
            EXPECT_EQ(b.name[0], 0);
        }
        for (int32_t j = 0; j < i; ++j)
            EXPECT_NE(pad->GetEntry(j)->map, e->map);
    }
    EXPECT_EQ(pad->GetEntry(4)->device, nullptr);
}

TEST_F(VirtualPadTest, AddDeviceGivesMapsByTypeAndRefusesAFullTable) {
    const int32_t types[] = {Pad::PCPad, Pad::XenonPad, Pad::PS2Pad, Pad::PCPad};
    for (int32_t t : types)
        AddController(t);
    EXPECT_NE(pad->GetEntry(4)->map, nullptr);
    EXPECT_EQ(pad->GetEntry(5)->map, nullptr);
    EXPECT_EQ(pad->GetEntry(6)->map, nullptr);
    EXPECT_NE(pad->GetEntry(7)->map, nullptr);
    TestPad extra;
    EXPECT_FALSE(pad->AddDevice(&extra, Pad::PCPad, u"Extra", 0, 0));
    EXPECT_EQ(pad->GetEntryCount(), 8);
}

TEST_F(VirtualPadTest, AFullLengthNameIsCutToLeaveItsTerminator) {
    std::u16string longName(300, u'x');
    auto* controller = new TestPad();
    ASSERT_TRUE(pad->AddDevice(controller, Pad::PCPad, longName.c_str(), 0, 0));
    const InputDeviceEntry* e = pad->GetEntry(4);
    EXPECT_EQ(e->name[kInputNameLength - 1], 0);
    EXPECT_EQ(std::u16string(e->name).size(), kInputNameLength - 1);
}

// Per frame: keyboard and controller button 0 states, the selected entry, and the
// virtual pad's expected down / just-pressed / just-released / analog value.
TEST_F(VirtualPadTest, FrameTableOfSelectionAndEdges) {
    TestPad* controller = AddController(Pad::PCPad);
    struct Frame {
        int32_t selected;
        bool keyboardDown;
        bool controllerDown;
        bool down, justPressed, justReleased;
    } const frames[] = {
        {0, false, true, false, false, false},  // controller pressed but not selected
        {0, true, true, true, true, false},     // keyboard pressed
        {0, true, true, true, false, false},    // held: just-pressed only in the first frame
        {0, false, true, false, false, true},   // released
        {0, false, true, false, false, false},  // just-released only once
        {4, false, true, true, true, false},    // selecting the controller copies its state
        {4, true, false, false, false, true},
        {3, true, false, true, true, false},    // any profile reads the keyboard pad
    };
    int32_t frame = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(frame++);
        pad->SetSelectedIndex(f.selected);
        keyboard->SetButton(Pad::Button1, f.keyboardDown);
        controller->SetButton(Pad::Button1, f.controllerDown);
        controller->SetStick(Pad::Left, 0.5f, -0.25f);
        pad->Update();
        EXPECT_EQ(pad->IsButtonDown(Pad::Button1, 0), f.down);
        EXPECT_EQ(pad->IsButtonJustPressed(Pad::Button1, 0), f.justPressed);
        EXPECT_EQ(pad->IsButtonJustReleased(Pad::Button1, 0), f.justReleased);
        EXPECT_EQ(pad->GetButtonValue(Pad::Button1, 0), f.down ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetButtonValue(Pad::Button2, 0), 0.0f);
        const zefVector4 stick = pad->GetStickValue(Pad::Left, 0);
        EXPECT_EQ(stick.x, f.selected == 4 ? 0.5f : 0.0f);
        EXPECT_EQ(stick.y, f.selected == 4 ? -0.25f : 0.0f);
        // Every controller is read every frame, selected or not, with its own map.
        EXPECT_EQ(controller->updates, frame);
        EXPECT_EQ(controller->lastMap, pad->GetEntry(4)->map);
    }
}

TEST_F(VirtualPadTest, KeyboardIsReadWithTheSelectedProfileMapOrTheFirstWithAController) {
    AddController(Pad::XenonPad);
    for (int32_t selected : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(selected);
        pad->SetSelectedIndex(selected);
        pad->Update();
        EXPECT_EQ(keyboard->lastMap, pad->GetEntry(selected < 4 ? selected : 0)->map);
    }
    // Menu keys go to the keyboard pad whatever is selected.
    keyboard->enterPressed = true;
    keyboard->wheel = -3;
    EXPECT_TRUE(pad->IsEnterJustPressed());
    EXPECT_EQ(pad->GetMouseWheel(), -3);
    EXPECT_FALSE(pad->IsBackspaceJustPressed());
}

TEST_F(VirtualPadTest, AnyInputSkipsEscapeAndTheOwnerTest) {
    AddController(Pad::PCPad);
    keyboard->anyKey = true;
    pad->SetSelectedIndex(2);
    EXPECT_TRUE(pad->IsAnyInputJustPressed(0));
    EXPECT_EQ(keyboard->anyKeyMap, pad->GetEntry(2)->map);
    pad->SetSelectedIndex(4);
    EXPECT_TRUE(pad->IsAnyInputJustReleased(0));
    EXPECT_EQ(keyboard->anyKeyMap, nullptr);
    keyboard->escapePressed = true;
    EXPECT_FALSE(pad->IsAnyInputJustPressed(0));
    EXPECT_TRUE(pad->IsAnyInputJustReleased(0));
    keyboard->escapeReleased = true;
    EXPECT_FALSE(pad->IsAnyInputJustReleased(0));
    keyboard->escapePressed = keyboard->escapeReleased = false;
    ASSERT_TRUE(pad->TakeOwnership(0x34));
    EXPECT_FALSE(pad->IsAnyInputJustPressed(0));
    EXPECT_TRUE(pad->IsAnyInputJustPressed(0x34));
}

TEST_F(VirtualPadTest, OwnerTestOverEveryQuery) {
    keyboard->SetButton(Pad::Start, true);
    keyboard->SetStick(Pad::Right, 0.0f, 1.0f);
    pad->Update();
    ASSERT_TRUE(pad->TakeOwnership(0x34));
    struct Case {
        uint32_t requester;
        bool answers;
    } const cases[] = {{0, false}, {0x35, false}, {0x34, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requester);
        EXPECT_EQ(pad->IsAccessibleBy(c.requester), c.answers);
        EXPECT_EQ(pad->IsButtonDown(Pad::Start, c.requester), c.answers);
        EXPECT_EQ(pad->IsButtonJustPressed(Pad::Start, c.requester), c.answers);
        EXPECT_EQ(pad->GetButtonValue(Pad::Start, c.requester), c.answers ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetStickValue(Pad::Right, c.requester).y, c.answers ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetStickValue2(Pad::Right, c.requester).y, c.answers ? 1.0f : 0.0f);
    }
    keyboard->SetButton(Pad::Start, false);
    pad->Update();
    EXPECT_FALSE(pad->IsButtonJustReleased(Pad::Start, 0));
    EXPECT_TRUE(pad->IsButtonJustReleased(Pad::Start, 0x34));

    // Taking nests; another token cannot take it; the last give-back frees it.
    EXPECT_FALSE(pad->TakeOwnership(0x99));
    EXPECT_TRUE(pad->TakeOwnership(0x34));
    EXPECT_EQ(pad->GetOwnerCount(), 2u);
    EXPECT_FALSE(pad->GiveBackOwnership(0x99));
    EXPECT_TRUE(pad->GiveBackOwnership(0x34));
    EXPECT_EQ(pad->GetOwnerToken(), 0x34u);
    EXPECT_TRUE(pad->GiveBackOwnership(0x34));
    EXPECT_EQ(pad->GetOwnerToken(), 0u);
    EXPECT_FALSE(pad->GiveBackOwnership(0x34));
    EXPECT_TRUE(pad->IsAccessibleBy(0));
}

InputBinding Key(int32_t key) {
    InputBinding b;
    b.device = InputBinding::kKeyboardKey;
    b.index = key;
    return b;
}

InputBinding Control(int32_t control, int32_t index) {
    InputBinding b;
    b.device = InputBinding::kGameController;
    b.control = control;
    b.index = index;
    return b;
}

void Assign(InputBinding* to, const InputBinding& from) {
    to->device = from.device;
    to->control = from.control;
    to->index = from.index;
}

bool Same(const InputBinding& a, const InputBinding& b) {
    return a.device == b.device && a.control == b.control && a.index == b.index;
}

TEST_F(VirtualPadTest, IsStickOnCursorKeysTable) {
    struct Case {
        int32_t slot;
        int32_t key;
        int32_t stick;
        bool expected;
    } const cases[] = {
        {InputMap::LeftStickUp, 200, 0, true},     {InputMap::LeftStickDown, 208, 0, true},
        {InputMap::LeftStickLeft, 203, 0, true},   {InputMap::LeftStickRight, 205, 0, true},
        {InputMap::LeftStickUp, 208, 0, false},    {InputMap::LeftStickUp, 200, 1, false},
        {InputMap::RightStickUp, 200, 1, true},    {InputMap::RightStickRight, 205, 1, true},
        {InputMap::RightStickRight, 205, 0, false}, {InputMap::LeftStickUp, 200, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot * 1000 + c.key * 10 + c.stick);
        InputMap* map = pad->GetEntry(0)->map;
        *map = InputMap();
        Assign(&map->bindings[c.slot], Key(c.key));
        EXPECT_EQ(pad->IsStickOnCursorKeys(c.stick), c.expected);
    }
    // A mouse button with the cursor key's number is no cursor key.
    InputMap* map = pad->GetEntry(0)->map;
    *map = InputMap();
    map->bindings[InputMap::LeftStickUp].device = InputBinding::kMouseButton;
    map->bindings[InputMap::LeftStickUp].index = 200;
    EXPECT_FALSE(pad->IsStickOnCursorKeys(0));
    // No map: a controller entry without one.
    AddController(Pad::XenonPad);
    pad->SetSelectedIndex(4);
    EXPECT_FALSE(pad->IsStickOnCursorKeys(0));
}

TEST_F(VirtualPadTest, CaptureTable) {
    InputMap* map = pad->GetEntry(0)->map;
    InputBinding* b = map->bindings;

    // No active control: false, unchanged.
    Assign(&b[Pad::Button1], Key(30));
    keyboard->captureActive = false;
    EXPECT_FALSE(pad->CaptureBinding(&b[Pad::Button1]));
    EXPECT_TRUE(Same(b[Pad::Button1], Key(30)));

    // A binding that is not in the selected map is refused.
    InputBinding outside = Key(1);
    keyboard->captureActive = true;
    keyboard->capture = Key(2);
    EXPECT_FALSE(pad->CaptureBinding(&outside));
    EXPECT_TRUE(Same(outside, Key(1)));

    // An axis for a button is refused and the old value stays.
    keyboard->capture = Control(InputBinding::kAxisX, 0);
    EXPECT_FALSE(pad->CaptureBinding(&b[Pad::Button1]));
    EXPECT_TRUE(Same(b[Pad::Button1], Key(30)));

    // Capturing Button2's key for Button1 swaps them.
    Assign(&b[Pad::Button2], Key(31));
    keyboard->capture = Key(31);
    EXPECT_TRUE(pad->CaptureBinding(&b[Pad::Button1]));
    EXPECT_TRUE(Same(b[Pad::Button1], Key(31)));
    EXPECT_TRUE(Same(b[Pad::Button2], Key(30)));

    // Stick bindings swap too.
    Assign(&b[InputMap::RightStickUp], Key(17));
    Assign(&b[InputMap::LeftStickUp], Key(72));
    keyboard->capture = Key(17);
    EXPECT_TRUE(pad->CaptureBinding(&b[InputMap::LeftStickUp]));
    EXPECT_TRUE(Same(b[InputMap::LeftStickUp], Key(17)));
    EXPECT_TRUE(Same(b[InputMap::RightStickUp], Key(72)));

    // An old axis becomes {0, 0, 0} in the swapped button.
    Assign(&b[InputMap::RightStickLeft], Control(InputBinding::kAxisZ, 0));
    Assign(&b[Pad::Button3], Key(44));
    keyboard->capture = Key(44);
    EXPECT_TRUE(pad->CaptureBinding(&b[InputMap::RightStickLeft]));
    EXPECT_TRUE(Same(b[InputMap::RightStickLeft], Key(44)));
    EXPECT_EQ(b[Pad::Button3].device, 0);
    EXPECT_EQ(b[Pad::Button3].control, 0);
    EXPECT_EQ(b[Pad::Button3].index, 0);
}

TEST_F(VirtualPadTest, AnAxisBindsBothDirectionsOfItsStick) {
    const int32_t pairs[][2] = {
        {InputMap::LeftStickLeft, InputMap::LeftStickRight},   {InputMap::LeftStickRight, InputMap::LeftStickLeft},
        {InputMap::LeftStickUp, InputMap::LeftStickDown},      {InputMap::LeftStickDown, InputMap::LeftStickUp},
        {InputMap::RightStickLeft, InputMap::RightStickRight}, {InputMap::RightStickRight, InputMap::RightStickLeft},
        {InputMap::RightStickUp, InputMap::RightStickDown},    {InputMap::RightStickDown, InputMap::RightStickUp},
    };
    TestPad* controller = AddController(Pad::PCPad);
    pad->SetSelectedIndex(4);
    InputMap* map = pad->GetEntry(4)->map;
    controller->captureActive = true;
    int32_t axis = InputBinding::kAxisX;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        *map = InputMap();
        controller->capture = Control(axis, 0);
        EXPECT_TRUE(pad->CaptureBinding(&map->bindings[pair[0]]));
        EXPECT_TRUE(Same(map->bindings[pair[0]], Control(axis, 0)));
        EXPECT_TRUE(Same(map->bindings[pair[1]], Control(axis, 0)));
        axis = axis == InputBinding::kSlider ? InputBinding::kAxisX : axis + 1;
    }
    // A button control does not spread to the opposite direction.
    *map = InputMap();
    controller->capture = Control(InputBinding::kButton, 5);
    EXPECT_TRUE(pad->CaptureBinding(&map->bindings[InputMap::LeftStickLeft]));
    EXPECT_TRUE(Same(map->bindings[InputMap::LeftStickRight], InputBinding()));
}

TEST_F(VirtualPadTest, ResetConnectionAndVibrationFlagsReachTheDevices) {
    TestPad* controller = AddController(Pad::PCPad);
    controller->connected = false;
    controller->SetButton(Pad::Button4, true);
    EXPECT_TRUE(pad->IsConnected());
    pad->SetSelectedIndex(4);
    EXPECT_FALSE(pad->IsConnected());
    pad->Reset();
    EXPECT_EQ(controller->GetCurrentButtons()[Pad::Button4], 0);
    pad->SetVibrationEnabled(false);
    EXPECT_FALSE(pad->IsVibrationEnabled());
    EXPECT_FALSE(controller->IsVibrationEnabled());
    EXPECT_FALSE(keyboard->IsVibrationEnabled());
    EXPECT_FALSE(pad->QueryUnused());
    EXPECT_FALSE(controller->QueryUnused());
}

TEST_F(VirtualPadTest, DestructionDeletesTheSharedKeyboardPadOnce) {
    AddController(Pad::PCPad);
    AddController(Pad::XenonPad);
    InputTest::g_deletedPads = 0;
    delete pad;
    pad = nullptr;
    EXPECT_EQ(InputTest::g_deletedPads, 3);
}

} // namespace
