#include "platform/input/inputdevices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Platform::Input;

struct Listed {
    std::vector<uint64_t> ids;
    size_t stopAfter = 100;
};

bool Visit(const ControllerInstance& instance, void* user) {
    auto* listed = static_cast<Listed*>(user);
    listed->ids.push_back(instance.instanceId);
    return listed->ids.size() < listed->stopAfter;
}

TEST(InputDevices, HeadlessMachineHasMouseAndKeyboardOnly) {
    InstallScript(nullptr);
    Interface* input = CreateInterface();
    ASSERT_NE(input, nullptr);
    Device* mouse = input->CreateSystemMouse();
    Device* keyboard = input->CreateSystemKeyboard();
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(mouse->SetDataFormat(DataFormat::kMouseExtended));
    EXPECT_TRUE(keyboard->SetDataFormat(DataFormat::kKeyboard));
    Listed listed;
    input->EnumControllers(Visit, &listed);
    EXPECT_TRUE(listed.ids.empty());
    EXPECT_EQ(GetOpenScriptedDeviceCount(), 2);
    delete mouse;
    delete keyboard;
    delete input;
    EXPECT_EQ(GetOpenScriptedDeviceCount(), 0);
}

TEST(InputDevices, ScriptedControllersListOpenAndFail) {
    ScriptedSetup setup;
    ScriptedController a;
    a.instanceId = 10;
    a.productName[0] = u'A';
    a.vendorId = 0x045E;
    a.productId = 0x028E;
    ScriptedController b;
    b.instanceId = 11;
    b.failCreate = true;
    ScriptedController c;
    c.instanceId = 12;
    c.refuseFormat = true;
    setup.controllers = {a, b, c};
    InstallScript(&setup);
    Interface* input = CreateInterface();
    InstallScript(nullptr);
    ASSERT_NE(input, nullptr);

    Listed all;
    input->EnumControllers(Visit, &all);
    EXPECT_EQ(all.ids, (std::vector<uint64_t>{10, 11, 12}));
    Listed first;
    first.stopAfter = 1;
    input->EnumControllers(Visit, &first);
    EXPECT_EQ(first.ids.size(), 1u);

    Device* da = input->CreateDevice(10);
    ASSERT_NE(da, nullptr);
    EXPECT_EQ(da->GetVendorProductId(), 0x028E045Eu);
    EXPECT_EQ(input->CreateDevice(11), nullptr);
    EXPECT_EQ(input->CreateDevice(99), nullptr);
    Device* dc = input->CreateDevice(12);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(dc->SetDataFormat(DataFormat::kJoystick));
    delete da;
    delete dc;
    delete input;

    setup.failInterface = true;
    InstallScript(&setup);
    EXPECT_EQ(CreateInterface(), nullptr);
    InstallScript(nullptr);
}

} // namespace
