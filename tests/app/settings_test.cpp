#include "app/accessibilitykeys.h"
#include "app/cursor.h"
#include "app/mouse.h"
#include "app/playersettings.h"
#include "app/powertimeoutguard.h"
#include "app/settings.h"
#include "app/systemlanguage.h"
#include "kestle/file/language.h"
#include "platform/folders/folders.h"
#include "platform/profile/profile.h"
#include "platform/sysparams/sysparams.h"
#include "settingsfiles.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <string>

using SettingsTest::SettingsFilesTest;

namespace {

bool SettingsFolderExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TEST_F(SettingsFilesTest, PathsAreBuiltAndFoldersMadeOnEveryUse) {
    EXPECT_EQ(std::string(Settings::GetUserFolder()), xdg.UserProductFolder());
    EXPECT_TRUE(SettingsFolderExists(xdg.UserProductFolder()));
    EXPECT_EQ(std::string(Settings::GetCommonFolder()), xdg.CommonProductFolder());
    EXPECT_TRUE(SettingsFolderExists(xdg.CommonProductFolder()));
    EXPECT_EQ(std::string(Settings::GetIniPath()), xdg.UserProductFolder() + "/Kestrin2.ini");
    EXPECT_EQ(std::string(Settings::GetDefaultBindingsPath()), xdg.root + "/DefaultBindings.map");
    // The folder comes back when removed.
    ASSERT_EQ(rmdir(xdg.UserProductFolder().c_str()), 0);
    Settings::GetIniPath();
    EXPECT_TRUE(SettingsFolderExists(xdg.UserProductFolder()));
    // The working folder is the one of the first use.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(std::string(Settings::GetWorkingFolder()), xdg.root);
}

TEST_F(SettingsFilesTest, LastUsedProfileInThePlayerSection) {
    char name[64] = "x";
    EXPECT_EQ(PlayerSettings::ReadLastUsedProfile(name, sizeof(name)), 0u);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(PlayerSettings::WriteLastUsedProfile("Rhosyn"));
    EXPECT_EQ(PlayerSettings::ReadLastUsedProfile(name, sizeof(name)), 6u);
    EXPECT_STREQ(name, "Rhosyn");
    EXPECT_EQ(Ini(), "[Player]\r\nLastUsedProfile=Rhosyn\r\n");
}

TEST_F(SettingsFilesTest, AccessibilityGuardSequence) {
    using namespace Platform::SysParams;
    ResetForTests();
    AccessibilityKeys::ResetForTests();
    StickyKeys sticky;
    sticky.flags = 0x7E; // off, with its shortcut key and confirmation
    SetStickyKeys(sticky);
    ToggleKeys toggle;
    toggle.flags = 0x0C;
    SetToggleKeys(toggle);
    FilterKeys filter;
    filter.flags = 0x0D; // on: left alone
    filter.waitMilliseconds = 300;
    SetFilterKeys(filter);

    // The first loss of activation changes nothing and writes nothing.
    AccessibilityKeys::Guard(true);
    EXPECT_TRUE(AccessibilityKeys::IsRestored());
    EXPECT_FALSE(SettingsFolderExists(xdg.UserProductFolder()) &&
                 access(Settings::GetIniPath(), F_OK) == 0);

    AccessibilityKeys::Guard(false);
    EXPECT_FALSE(AccessibilityKeys::IsRestored());
    StickyKeys nowSticky;
    ToggleKeys nowToggle;
    FilterKeys nowFilter;
    GetStickyKeys(&nowSticky);
    GetToggleKeys(&nowToggle);
    GetFilterKeys(&nowFilter);
    EXPECT_EQ(nowSticky.flags, 0x72u);
    EXPECT_EQ(nowToggle.flags, 0x00u);
    EXPECT_EQ(nowFilter.flags, 0x0Du);
    EXPECT_EQ(Ini(), "[Startup]\r\nStickyKeys=126\r\nToggleKeys=12\r\n");

    AccessibilityKeys::Guard(true);
    GetStickyKeys(&nowSticky);
    GetToggleKeys(&nowToggle);
    GetFilterKeys(&nowFilter);
    EXPECT_EQ(nowSticky.flags, 0x7Eu);
    EXPECT_EQ(nowToggle.flags, 0x0Cu);
    EXPECT_EQ(nowFilter.waitMilliseconds, 300u);
    EXPECT_EQ(Ini(), "[Startup]\r\n");

    // A run that ended without restoring left the user's word; the system still holds the
    // changed one. The next disable takes the stored word, so restore gives it back.
    AccessibilityKeys::ResetForTests();
    WriteIni("[Startup]\r\nStickyKeys=126\r\n");
    sticky.flags = 0x72;
    SetStickyKeys(sticky);
    AccessibilityKeys::Guard(false);
    GetStickyKeys(&nowSticky);
    EXPECT_EQ(nowSticky.flags, 0x72u);
    EXPECT_EQ(Platform::Profile::ReadInt(Settings::GetIniPath(), "Startup", "StickyKeys", 0), 126u);
    AccessibilityKeys::Guard(true);
    GetStickyKeys(&nowSticky);
    EXPECT_EQ(nowSticky.flags, 0x7Eu);
    AccessibilityKeys::ResetForTests();
    ResetForTests();
}

TEST_F(SettingsFilesTest, RegistryLanguageTable) {
    const std::string longSwedish = "Swedish" + std::string(293, 'x');      // 300 bytes: does not fit
    const std::string exactSwedish = "Swedish" + std::string(249, 'x');     // 256 bytes: no room for a NUL
    const std::string exactUnknown = std::string(256, 'F');                  // "FFF..." is no name
    const std::string withValue = "[SOFTWARE\\Norwend\\Kestrin's Tolvar II]\nLanguage=";
    const std::string cases[][2] = {
        {"english", withValue + "English\n"},       {"french lower", withValue + "french\n"},
        {"german upper", withValue + "GERMAN\n"},   {"unknown", withValue + "Klingon\n"},
        {"swedish prefix", withValue + "Swedish (Sverige)\n"},
        {"czech", withValue + "Czech\n"},           {"norwegian", withValue + "norwegian\n"},
        {"300 bytes", withValue + longSwedish + "\n"}, {"256 bytes", withValue + exactSwedish + "\n"},
        {"256 unknown", withValue + exactUnknown + "\n"},
        {"no value", "[SOFTWARE\\Norwend\\Kestrin's Tolvar II]\nOther=French\n"},
        {"other key", "[SOFTWARE\\Norwend\\Other]\nLanguage=French\n"}};
    const Language expected[] = {
        Language_English, Language_French,  Language_German,  Language_English,
        Language_Swedish, Language_Czech,    Language_Norwegian, Language_English,
        Language_Swedish, Language_English,  Language_English, Language_English};
    const std::string registry = xdg.UserProductFolder() + "/Registry.ini";
    EXPECT_EQ(System::ReadRegistryLanguage(), Language_English); // no file
    Settings::GetUserFolder();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i][0]);
        WriteFile(registry, cases[i][1]);
        EXPECT_EQ(System::ReadRegistryLanguage(), expected[i]);
    }
    WriteFile(registry, withValue + "Dutch\n");
    System::InitLanguages();
    EXPECT_EQ(System::GetTextLanguage(), uint32_t(Language_Dutch));
    EXPECT_EQ(System::GetSubtitlesLanguage(), uint32_t(Language_Dutch));
    EXPECT_EQ(System::GetSoundLanguage(), uint32_t(Language_Dutch));
    System::SetTextLanguage(System::kLanguageEnglishUS);
    System::SetSubtitlesLanguage(System::kLanguageEnglishUS);
    System::SetSoundLanguage(System::kLanguageEnglishUS);
}

TEST(SystemText, OsVersionRowsAndText) {
    struct Row {
        uint32_t major, minor;
        bool workstation, x64;
        uint32_t suite;
        bool r2;
        const char* text;
    };
    const Row rows[] = {
        {5, 0, true, false, 0, false, "Windows 2000 "},
        {5, 1, true, false, 0, false, "Windows XP "},
        {5, 2, true, true, 0, false, "Windows XP Professional x64 Edition "},
        {5, 2, false, true, 0x8000, false, "Windows Home Server "},
        {5, 2, false, false, 0, false, "Windows Server 2003 "},
        {5, 2, false, false, 0, true, "Windows Server 2003 R2 "},
        {6, 0, true, false, 0, false, "Windows Vista "},
        {6, 0, false, false, 0, false, "Windows Server 2008 "},
        {6, 1, true, false, 0, false, "Windows 7 "},
        {6, 1, false, false, 0, false, "Windows Server 2008 R2 "},
        {0, 0, true, true, 0, false, "Unknown Windows version :( "},
        {6, 2, true, true, 0, false, "Unknown Windows version :( "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_STREQ(System::GetOsVersionName(r.major, r.minor, r.workstation, r.x64, r.suite, r.r2), r.text);
    }
    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    const std::string text = System::GetOsVersionText();
    EXPECT_EQ(text, "Unknown Windows version :( " + std::string(name.release).substr(0, 64));
    EXPECT_EQ(System::GetOsVersionText(), System::GetOsVersionText()); // cached
}

TEST(SystemMouse, SpeedSwapCursorAndPowerTimeouts) {
    using namespace Platform::SysParams;
    ResetForTests();
    EXPECT_EQ(Mouse::GetSpeed(), 10);
    Mouse::SetButtonsSwapped(true);
    Mouse::ReadSwapState();
    EXPECT_FALSE(Mouse::AreButtonsSwapped());
    Cursor::Show(false);
    EXPECT_EQ(ShowCursor(true), 0); // hidden at -1
    ShowCursor(false);
    ShowCursor(false);
    Cursor::Show(true);
    EXPECT_EQ(ShowCursor(false), -1); // shown at 0
    SetPowerTimeout(PowerTimeout::LowPower, 60);
    SetPowerTimeout(PowerTimeout::ScreenSaver, 900);
    {
        PowerTimeoutGuard* guard = new PowerTimeoutGuard();
        uint32_t seconds = 1;
        GetPowerTimeout(PowerTimeout::ScreenSaver, &seconds);
        EXPECT_EQ(seconds, 0u);
        delete guard;
    }
    uint32_t seconds = 0;
    GetPowerTimeout(PowerTimeout::ScreenSaver, &seconds);
    EXPECT_EQ(seconds, 900u);
    GetPowerTimeout(PowerTimeout::LowPower, &seconds);
    EXPECT_EQ(seconds, 60u);
    ResetForTests();
}
