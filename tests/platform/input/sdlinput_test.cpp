#include "platform/input/sdlinput.h"

#include "platform/input/inputdevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>

namespace {

using namespace Platform::Input;

// SDL under its dummy video driver, started and stopped around each test.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        StartSdlInput();
    }
    void TearDown() override {
        StopSdlInput();
        SDL_Quit();
    }
    static void Feed(const SDL_Event& e) { FeedSdlEvent(&e); }
    static SDL_Event Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        return e;
    }
};

struct Counted {
    int count = 0;
};

TEST_F(SdlInputTest, NoDeviceBeforeAWindowAndNoControllers) {
    Interface* input = CreateInterface();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->CreateSystemMouse(), nullptr);
    EXPECT_EQ(input->CreateSystemKeyboard(), nullptr);
    SetSdlWindowPresent(true);
    Counted counted;
    input->EnumControllers(
        [](const ControllerInstance&, void* user) {
            ++static_cast<Counted*>(user)->count;
            return true;
        },
        &counted);
    EXPECT_EQ(counted.count, 0);
    EXPECT_EQ(input->CreateDevice(12345), nullptr);
    XInputState state;
    EXPECT_EQ(input->XInputGetState(0, &state), kXInputNotConnected);
    EXPECT_EQ(input->XInputSetState(0, XInputVibration{}), kXInputNotConnected);
    // A device SDL never announced, and its removal: nothing happens.
    SDL_Event added{};
    added.type = SDL_JOYDEVICEADDED;
    added.jdevice.which = 99;
    Feed(added);
    added.type = SDL_JOYDEVICEREMOVED;
    Feed(added);
    input->EnumControllers(
        [](const ControllerInstance&, void* user) {
            ++static_cast<Counted*>(user)->count;
            return true;
        },
        &counted);
    EXPECT_EQ(counted.count, 0);
    delete input;
}

TEST_F(SdlInputTest, EventsShowUpInTheNextRead) {
    SetSdlWindowPresent(true);
    Interface* input = CreateInterface();
    Device* mouse = input->CreateSystemMouse();
    Device* keyboard = input->CreateSystemKeyboard();
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(mouse->SetDataFormat(DataFormat::kMouseExtended));
    EXPECT_FALSE(keyboard->SetDataFormat(DataFormat::kJoystick));
    EXPECT_TRUE(keyboard->SetDataFormat(DataFormat::kKeyboard));
    EXPECT_TRUE(mouse->SetCooperativeLevel(kExclusive | kForeground));
    EXPECT_TRUE(IsRelativeMouseRequested());
    ApplySdlRequests();
    EXPECT_EQ(mouse->Acquire(), kOk);
    EXPECT_EQ(keyboard->Poll(), kOk);

    uint8_t keys[256];
    MouseState m{};
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), kOk);
    for (uint8_t k : keys)
        EXPECT_EQ(k, 0);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), kOk);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(keyboard->GetDeviceState(10, keys), kReadFailed);

    Feed(Key(SDL_SCANCODE_SPACE, true));
    Feed(Key(SDL_SCANCODE_UP, true));
    Feed(Key(SDL_SCANCODE_KP_ENTER, true));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    Feed(motion);
    Feed(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    Feed(wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    Feed(button);

    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), kOk);
    EXPECT_EQ(keys[0x39], 0x80);
    EXPECT_EQ(keys[0xC8], 0x80);
    EXPECT_EQ(keys[0x9C], 0x80);
    EXPECT_EQ(keys[0x1C], 0);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), kOk);
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.y, -6);
    EXPECT_EQ(m.z, -240);
    EXPECT_EQ(m.buttons[1], 0x80);
    EXPECT_EQ(m.buttons[0], 0);
    // Movement counts between reads; buttons and keys stay until released.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), kOk);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.z, 0);
    EXPECT_EQ(m.buttons[1], 0x80);
    Feed(Key(SDL_SCANCODE_SPACE, false));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Feed(focus);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), kOk);
    EXPECT_EQ(keys[0x39], 0);
    EXPECT_EQ(keys[0xC8], 0);

    // Key names come from SDL.
    struct Named {
        std::u16string space;
        int keys = 0;
    } named;
    keyboard->EnumObjects(
        [](const DeviceObject& o, void* user) {
            auto* n = static_cast<Named*>(user);
            ++n->keys;
            if (o.offset == 0x39)
                n->space = o.name;
            return o.type == ObjectType::kKey;
        },
        &named);
    EXPECT_EQ(named.space, u"Space");
    EXPECT_GT(named.keys, 100);

    // The devices outlive the back end's stop, and then read nothing new.
    StopSdlInput();
    EXPECT_EQ(mouse->GetDeviceState(sizeof(m), &m), kOk);
    delete mouse;
    delete keyboard;
    delete input;
}

} // namespace
