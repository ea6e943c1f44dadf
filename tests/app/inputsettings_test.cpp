#include "app/inputsettings.h"

#include "app/input/inputbinding.h"
#include "app/input/inputmanager.h"
#include "app/input/virtualpad.h"
#include "platform/input/inputdevices.h"
#include "platform/profile/profile.h"
#include "settingsfiles.h"

#include <string>

using SettingsTest::SettingsFilesTest;

namespace {

InputBinding BindingRecordOf(int32_t device, int32_t control, int32_t index) {
    InputBinding b;
    b.device = device;
    b.control = control;
    b.index = index;
    return b;
}

bool SameBindingRecord(const InputBinding& a, const InputBinding& b) {
    return a.device == b.device && a.control == b.control && a.index == b.index;
}

} // namespace

TEST(InputBindingCodes, EveryCodeRoundTripsOrLeavesTheBinding) {
    for (bool keyboard : {true, false}) {
        for (int32_t code = -1; code <= 270; ++code) {
            SCOPED_TRACE(::testing::Message() << (keyboard ? "keyboard " : "pad ") << code);
            const InputBinding before = BindingRecordOf(7, 7, 7);
            InputBinding b = before;
            const bool named = InputSettings::ApplyCode(keyboard, code, &b);
            const bool expectNamed =
                keyboard ? (code >= 0 && code <= 263) : ((code >= 0 && code <= 127) || (code >= 129 && code <= 136));
            ASSERT_EQ(named, expectNamed);
            if (!named) {
                EXPECT_TRUE(SameBindingRecord(b, before));
                continue;
            }
            EXPECT_EQ(InputSettings::GetCode(keyboard, b), code);
        }
    }
    // Records of the table.
    InputBinding b;
    ASSERT_TRUE(InputSettings::ApplyCode(true, 263, &b));
    EXPECT_EQ(b.device, InputBinding::kMouseButton);
    EXPECT_EQ(b.index, 7);
    ASSERT_TRUE(InputSettings::ApplyCode(false, 64, &b));
    EXPECT_TRUE(SameBindingRecord(b, BindingRecordOf(3, 2, 0)));
    ASSERT_TRUE(InputSettings::ApplyCode(false, 67, &b));
    EXPECT_TRUE(SameBindingRecord(b, BindingRecordOf(3, 2, 27000)));
    ASSERT_TRUE(InputSettings::ApplyCode(false, 129, &b));
    EXPECT_TRUE(SameBindingRecord(b, BindingRecordOf(3, 3, 0)));
    ASSERT_TRUE(InputSettings::ApplyCode(false, 136, &b));
    EXPECT_TRUE(SameBindingRecord(b, BindingRecordOf(3, 9, 1)));
    // Records that have no code.
    EXPECT_EQ(InputSettings::GetCode(true, BindingRecordOf(3, 1, 2)), -1);
    EXPECT_EQ(InputSettings::GetCode(false, BindingRecordOf(1, 1, 2)), -1);
    EXPECT_EQ(InputSettings::GetCode(false, BindingRecordOf(3, 10, 0)), -1);
    EXPECT_EQ(InputSettings::GetCode(false, BindingRecordOf(3, 9, 5)), 136);
    EXPECT_EQ(InputSettings::GetCode(false, BindingRecordOf(3, 2, 4500)), 64); // unsigned division
    EXPECT_TRUE(InputSettings::IsKeyboardProfile("KeyboardAlt"));
    EXPECT_FALSE(InputSettings::IsKeyboardProfile("keyboard"));
}

TEST_F(SettingsFilesTest, ProfileSearchPreferenceLevels) {
    WriteIni("[Other Name]\nVendorID=1111\nProductID=2222\n"
             "[Pad A]\nVendorID=1111\nProductID=2222\n"
             "[Late]\nVendorID=1111\nProductID=2222\n"
             "[Minus]\nVendorID=-1\nProductID=-1\n");
    WriteDefaults("[Pad B]\nVendorID=9\n"
                  "[V first]\nVendorID=3333\nProductID=1\n"
                  "[V both]\nVendorID=3333\nProductID=4444\n"
                  "[V second]\nVendorID=3333\nProductID=5\n"
                  "[V both 2]\nVendorID=3333\nProductID=4444\n"
                  "[W first]\nVendorID=6666\nProductID=1\n"
                  "[W both]\nVendorID=6666\nProductID=7777\n"
                  "[Zero]\nVendorID=0\nProductID=0\n");
    struct SearchCase {
        const char* device;
        uint16_t vendor, product;
        bool defaultsOnly;
        const char* expected;
    };
    const SearchCase cases[] = {
        {"Pad A", 1111, 2222, false, "Pad A"},      // settings file, own name preferred
        {"Pad X", 1111, 2222, false, "Late"},       // settings file, last match
        {"Pad A", 1111, 2222, true, "Pad A"},       // defaults only: nothing matches
        {"Pad B", 3333, 4444, false, "Pad B"},      // a defaults section named like the device
        {"Pad C", 3333, 4444, false, "V both 2"},   // the last defaults section with both ids
        {"Pad D", 3333, 9999, false, "V first"},    // the first with the vendor id
        {"Pad F", 6666, 7777, false, "W both"},     // second of two with the vendor id has the product id
        {"Pad E", 5555, 1, false, "Pad E"},         // own name
        {"Pad Z", 0, 0, false, "Pad Z"},            // zero ids match nothing
        {"Pad M", 0xFFFF, 0xFFFF, false, "Pad M"},  // -1 is not 0xFFFF
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.device);
        char section[InputSettings::kSectionLength];
        snprintf(section, sizeof(section), "%s", c.device);
        InputSettings::FindProfileSection(c.device, c.vendor, c.product, section, c.defaultsOnly);
        EXPECT_STREQ(section, c.expected);
    }
    // Without a defaults file the name stays.
    unlink((xdg.root + "/DefaultBindings.map").c_str());
    char section[InputSettings::kSectionLength] = "Pad C";
    InputSettings::FindProfileSection("Pad C", 3333, 4444, section, false);
    EXPECT_STREQ(section, "Pad C");
}

TEST_F(SettingsFilesTest, BindingTableLayers) {
    // Hard pad defaults, then the defaults file, then the user file.
    WriteDefaults("[Pad]\nButton1=20\nPadUp=66\nLeftStickUp=135\n[Keyboard]\nButton1=57\nStart=256\n");
    WriteIni("[Pad]\nButton1=21\nStart=128\n[Keyboard]\nButton1=28\nSelect=264\n");
    InputMap pad;
    InputSettings::ReadBindingTable("Pad", Settings::GetDefaultBindingsPath(), Settings::GetIniPath(), &pad);
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::Button1], BindingRecordOf(3, 1, 21)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::Button2], BindingRecordOf(3, 1, 1)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::PadUp], BindingRecordOf(3, 2, 18000)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::PadRight], BindingRecordOf(3, 2, 9000)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::Start], BindingRecordOf(3, 1, 9))); // 128 names nothing
    EXPECT_TRUE(SameBindingRecord(pad.bindings[Pad::ShoulderRight1], BindingRecordOf(3, 1, 5)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[InputMap::LeftStickUp], BindingRecordOf(3, 9, 0)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[InputMap::LeftStickLeft], BindingRecordOf(3, 3, 0)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[InputMap::RightStickUp], BindingRecordOf(3, 8, 0)));
    EXPECT_TRUE(SameBindingRecord(pad.bindings[InputMap::RightStickRight], BindingRecordOf(3, 5, 0)));

    InputMap keyboard;
    keyboard.bindings[Pad::Select] = BindingRecordOf(1, 1, 15);
    InputSettings::ReadBindingTable("Keyboard", Settings::GetDefaultBindingsPath(), Settings::GetIniPath(), &keyboard);
    EXPECT_TRUE(SameBindingRecord(keyboard.bindings[Pad::Button1], BindingRecordOf(1, 1, 28)));
    EXPECT_TRUE(SameBindingRecord(keyboard.bindings[Pad::Start], BindingRecordOf(2, 1, 0)));
    EXPECT_TRUE(SameBindingRecord(keyboard.bindings[Pad::Select], BindingRecordOf(1, 1, 15))); // 264: unchanged
    EXPECT_TRUE(SameBindingRecord(keyboard.bindings[Pad::Button2], BindingRecordOf(0, 1, 0)));  // no hard defaults
    InputSettings::ReadBindingTable("Keyboard", nullptr, nullptr, nullptr);     // no table: nothing
}

namespace {

class InputSettingsFileTest : public SettingsFilesTest {
protected:
    void SetUp() override {
        SettingsFilesTest::SetUp();
        Platform::Input::ScriptedController c;
        const char16_t name[] = u"Square pad";
        for (size_t i = 0; name[i]; ++i)
            c.productName[i] = name[i];
        c.instanceId = 9;
        c.vendorId = 0x1234;
        c.productId = 0x5678;
        setup.controllers.push_back(c);
        Platform::Input::InstallScript(&setup);
        manager = InputManager::Create();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetDeviceCount(), 5);
        InputSettings::SetHighProfileToggle(false);
    }
    void TearDown() override {
        InputManager::Destroy();
        Platform::Input::InstallScript(nullptr);
        InputSettings::SetHighProfileToggle(false);
        SettingsFilesTest::TearDown();
    }
    void Recreate() {
        InputManager::Destroy();
        manager = InputManager::Create();
    }
    InputMap* MapOf(int32_t i) { return manager->GetDeviceMap(i); }

    Platform::Input::ScriptedSetup setup;
    InputManager* manager = nullptr;
};

} // namespace

TEST_F(InputSettingsFileTest, LoadSaveRoundTrip) {
    WriteDefaults("[Keyboard]\nButton1=57\nLeftStickUp=200\n[KeyboardAlt]\nButton1=258\n");
    InputSettings::Load(); // no settings file yet
    EXPECT_EQ(manager->GetSelectedIndex(), 0);
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button1], BindingRecordOf(1, 1, 57)));
    EXPECT_TRUE(SameBindingRecord(MapOf(3)->bindings[Pad::Button1], BindingRecordOf(2, 1, 2)));
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::PadLeft], BindingRecordOf(3, 2, 27000)));
    EXPECT_FALSE(InputSettings::GetHighProfileToggle());

    MapOf(2)->bindings[Pad::Button2] = BindingRecordOf(1, 1, 30);
    MapOf(4)->bindings[Pad::Start] = BindingRecordOf(3, 2, 9000);
    manager->SelectDevice(4);
    InputSettings::SetHighProfileToggle(true);
    InputSettings::Save();
    const std::string ini = Ini();
    EXPECT_NE(ini.find("[Input]\r\nSelectedInput=Square pad\r\nHighProfileToggle=1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Square pad]\r\nVendorID=4660\r\nProductID=22136\r\nButton1=0\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Keyboard]\r\nVendorID=3\r\nProductID=3\r\nButton1=57\r\nButton2=30\r\n"), std::string::npos);
    EXPECT_NE(ini.find("Start=65\r\n"), std::string::npos);

    Recreate();
    InputSettings::SetHighProfileToggle(false);
    InputSettings::Load();
    EXPECT_EQ(manager->GetSelectedIndex(), 4);
    EXPECT_TRUE(InputSettings::GetHighProfileToggle());
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button2], BindingRecordOf(1, 1, 30)));
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::Start], BindingRecordOf(3, 2, 9000)));
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::Button1], BindingRecordOf(3, 1, 0)));

    // Restoring defaults touches the selected device only, and not the file.
    const std::string before = Ini();
    manager->SelectDevice(2);
    InputSettings::RestoreDefaults();
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button2], BindingRecordOf(1, 1, 30))); // no default: kept
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button1], BindingRecordOf(1, 1, 57)));
    manager->SelectDevice(4);
    InputSettings::RestoreDefaults();
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::Start], BindingRecordOf(3, 1, 9)));
    EXPECT_EQ(Ini(), before);
}

TEST_F(InputSettingsFileTest, ForeignSectionNameAndUnknownSelection) {
    // The right ids under another name are used at load; the save adds the device's own
    // section, which wins next time.
    WriteIni("[Input]\nSelectedInput=No such pad\n[Old name]\nVendorID=4660\nProductID=22136\nButton1=12\n");
    manager->SelectDevice(1);
    InputSettings::Load();
    EXPECT_EQ(manager->GetSelectedIndex(), 1);
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::Button1], BindingRecordOf(3, 1, 12)));
    MapOf(4)->bindings[Pad::Button1] = BindingRecordOf(3, 1, 13);
    InputSettings::Save();
    Recreate();
    InputSettings::Load();
    EXPECT_TRUE(SameBindingRecord(MapOf(4)->bindings[Pad::Button1], BindingRecordOf(3, 1, 13)));
    EXPECT_NE(Ini().find("[Old name]"), std::string::npos);
}

TEST_F(InputSettingsFileTest, TruncatedAndHandEditedFiles) {
    // Cut in mid-line: what is there reads, the rest keeps its defaults.
    WriteIni("[Input]\r\nHighProfileToggle=1\r\n[Keyboard]\r\nButton1=4\r\nButton2=3");
    InputSettings::Load();
    EXPECT_TRUE(InputSettings::GetHighProfileToggle());
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button1], BindingRecordOf(1, 1, 4)));
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button2], BindingRecordOf(1, 1, 3)));
    WriteIni("[Input]\r\nHighProfileToggle=1\r\n[Keyboard]\r\nButton1=4\r\nButt");
    Recreate();
    InputSettings::Load();
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button2], BindingRecordOf(0, 1, 0)));

    // Hand edits: other case, blanks, comments, junk, bad numbers.
    WriteIni("; my settings\n[ input ]\n  selectedinput = Keyboard \nhighprofiletoggle=x\n"
             "[KEYBOARD]\nbutton1 = 44 \njunk line\nButton2=abc\nStart=-5\n[Keyboard]\nButton3=9\n");
    Recreate();
    InputSettings::Load();
    EXPECT_EQ(manager->GetSelectedIndex(), 2);
    EXPECT_FALSE(InputSettings::GetHighProfileToggle());
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button1], BindingRecordOf(1, 1, 44)));
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button2], BindingRecordOf(1, 1, 0))); // no digits: 0
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Start], BindingRecordOf(0, 1, 0)));   // below 0: unchanged
    EXPECT_TRUE(SameBindingRecord(MapOf(2)->bindings[Pad::Button3], BindingRecordOf(0, 1, 0)));  // second section unseen
}
