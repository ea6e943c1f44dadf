#include "app/input/inputmanager.h"

#include "app/input/mappeddirectinputpad.h"
#include "app/input/mousekeyboardpad.h"
#include "app/input/virtualpad.h"
#include "app/input/xinputpad.h"
#include "platform/input/inputdevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Platform::Input::ScriptedController;
using Platform::Input::ScriptedSetup;

ScriptedController Controller(uint64_t id, const char16_t* name, uint16_t vendor, uint16_t product) {
    ScriptedController c;
    c.instanceId = id;
    for (uint32_t i = 0; name[i] && i + 1 < Platform::Input::kProductNameLength; ++i)
        c.productName[i] = name[i];
    c.vendorId = vendor;
    c.productId = product;
    return c;
}

ScriptedController XBox(uint64_t id) { return Controller(id, u"Round pad", 0x045E, 0x028E); }

class InputManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        InputManager::Destroy();
        Platform::Input::InstallScript(nullptr);
        EXPECT_EQ(Platform::Input::GetOpenScriptedDeviceCount(), 0);
    }
    InputManager* Create() {
        Platform::Input::InstallScript(&setup);
        return InputManager::Create();
    }
    ScriptedSetup setup;
};

TEST_F(InputManagerTest, FourProfilesWithoutControllers) {
    InputManager* manager = Create();
    ASSERT_NE(manager->GetPad(0), nullptr);
    EXPECT_EQ(manager, InputManager::Get());
    EXPECT_EQ(manager->GetDeviceCount(), 4);
    const char16_t* names[] = {u"KeyboardMouse2", u"KeyboardMouse5", u"Keyboard", u"KeyboardAlt"};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::u16string(manager->GetDeviceName(i)), names[i]);
        EXPECT_EQ(manager->GetDeviceVendorID(i), i + 1);
        EXPECT_EQ(manager->GetDeviceProductID(i), i + 1);
        EXPECT_NE(manager->GetDeviceMap(i), nullptr);
    }
    EXPECT_EQ(manager->GetDeviceName(4), nullptr);
    EXPECT_EQ(manager->GetDeviceMap(9), nullptr);
    EXPECT_EQ(manager->GetSelectedIndex(), 0);
    EXPECT_EQ(manager->GetSelectedType(), Pad::MouseKeyboardPad);
    EXPECT_EQ(manager->GetSelectedMap(), manager->GetDeviceMap(0));
    EXPECT_EQ(manager->GetSelectedVendorID(), 1);
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_EQ(manager->IsPresent(), 1);
    manager->Update();
    manager->RefreshBindingNames();
    EXPECT_EQ(manager->GetDeviceMap(0)->bindings[0].name[0], 0);
}

TEST_F(InputManagerTest, EnumerationTable) {
    ScriptedController failing = Controller(3, u"Broken", 0x1234, 0x0001);
    failing.failCreate = true;
    ScriptedController refusing = Controller(4, u"Stubborn", 0x1234, 0x0002);
    refusing.refuseFormat = true;
    setup.controllers = {XBox(1), failing, Controller(2, u"Square pad", 0x1234, 0x5678), refusing,
                         Controller(5, u"Wheel", 0x046D, 0xC242)};
    InputManager* manager = Create();
    VirtualPad* pad = manager->GetVirtualPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(manager->GetDeviceCount(), 7);
    struct Expected {
        int32_t type;
        const char16_t* name;
        uint16_t vendor, product;
        int32_t userIndex; // -1: not read by user index
        bool map;
    } const expected[] = {
        {Pad::XenonPad, u"Round pad", 0, 0, 0, false},
        {Pad::PCPad, u"Square pad", 0x1234, 0x5678, -1, true},
        {Pad::XenonPad, u"Wheel", 0, 0, 1, false},
    };
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const InputDeviceEntry* e = pad->GetEntry(4 + i);
        const Expected& x = expected[i];
        EXPECT_EQ(e->type, x.type);
        EXPECT_EQ(std::u16string(e->name), x.name);
        EXPECT_EQ(e->vendorId, x.vendor);
        EXPECT_EQ(e->productId, x.product);
        EXPECT_EQ(e->map != nullptr, x.map);
        auto* xinput = dynamic_cast<XInputPad*>(e->device);
        EXPECT_EQ(xinput != nullptr, x.userIndex >= 0);
        if (xinput) {
            EXPECT_EQ(xinput->GetUserIndex(), uint32_t(x.userIndex));
        } else {
            EXPECT_NE(dynamic_cast<MappedDirectInputPad*>(e->device), nullptr);
        }
    }
    EXPECT_EQ(manager->GetXInputCount(), 2u);
    // Two controllers: pad 1 is the second controller's own pad.
    EXPECT_EQ(manager->GetPad(1), pad->GetEntry(5)->device);
    EXPECT_EQ(manager->GetPad(0), pad);
    manager->Update();
}

TEST_F(InputManagerTest, OneControllerLeavesPadOneTheVirtualPad) {
    setup.controllers = {XBox(1)};
    InputManager* manager = Create();
    EXPECT_EQ(manager->GetPad(1), manager->GetVirtualPad());
}

TEST_F(InputManagerTest, AFullTableDeletesTheFifthControllerAndStops) {
    for (uint64_t id = 1; id <= 6; ++id)
        setup.controllers.push_back(id == 5 ? XBox(id) : Controller(id, u"Pad", 0x2000, uint16_t(id)));
    InputManager* manager = Create();
    EXPECT_EQ(manager->GetDeviceCount(), 8);
    EXPECT_EQ(manager->GetDeviceProductID(7), 4);
    EXPECT_EQ(manager->GetXInputCount(), 0u);
    // Only the keyboard's two devices and the four controllers' stay open.
    EXPECT_EQ(Platform::Input::GetOpenScriptedDeviceCount(), 6);
}

TEST_F(InputManagerTest, SelectionTable) {
    setup.controllers = {XBox(1), Controller(2, u"Square pad", 0x1234, 0x5678)};
    InputManager* manager = Create();
    struct Step {
        int32_t select; // -1: SelectNextDevice
        int32_t expected;
    } const steps[] = {{8, 0}, {-5, 0}, {6, 0}, {5, 5}, {-1, 0}, {3, 3}, {-1, 4}, {-1, 5}, {4, 4}, {7, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.select);
        if (s.select == -1)
            EXPECT_EQ(manager->SelectNextDevice(), 1);
        else
            manager->SelectDevice(s.select);
        EXPECT_EQ(manager->GetSelectedIndex(), s.expected);
    }
    manager->SelectDevice(5);
    EXPECT_EQ(manager->GetSelectedType(), Pad::PCPad);
    EXPECT_EQ(std::u16string(manager->GetSelectedDeviceName()), u"Square pad");
    EXPECT_EQ(manager->GetSelectedProductID(), 0x5678);
    EXPECT_EQ(manager->GetSelectedMap(), manager->GetDeviceMap(5));
    manager->SelectDevice(4);
    EXPECT_EQ(manager->GetSelectedMap(), nullptr);
}

TEST_F(InputManagerTest, WithoutTheSystemDevicesThereIsNoVirtualPad) {
    struct Case {
        const char* what;
        void (*apply)(ScriptedSetup*);
    } const cases[] = {
        {"interface", [](ScriptedSetup* s) { s->failInterface = true; }},
        {"mouse", [](ScriptedSetup* s) { s->noMouse = true; }},
        {"keyboard", [](ScriptedSetup* s) { s->noKeyboard = true; }},
        {"mouse format", [](ScriptedSetup* s) { s->refuseMouseFormat = true; }},
        {"keyboard format", [](ScriptedSetup* s) { s->refuseKeyboardFormat = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup = ScriptedSetup{};
        setup.controllers = {XBox(1)};
        c.apply(&setup);
        InputManager* manager = Create();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetPad(0), nullptr);
        EXPECT_EQ(manager->GetPad(1), nullptr);
        EXPECT_EQ(manager->GetVirtualPad(), nullptr);
        manager->Update();
        manager->SelectDevice(0);
        EXPECT_EQ(manager->SelectNextDevice(), 1);
        manager->RefreshBindingNames();
        EXPECT_EQ(manager->GetDeviceCount(), 0);
        EXPECT_EQ(manager->GetDeviceName(0), nullptr);
        EXPECT_EQ(manager->GetSelectedMap(), nullptr);
        EXPECT_FALSE(manager->IsConnected());
        InputManager::Destroy();
        EXPECT_EQ(Platform::Input::GetOpenScriptedDeviceCount(), 0);
    }
}

} // namespace
