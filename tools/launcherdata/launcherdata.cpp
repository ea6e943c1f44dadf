// launcherdata: writes the launcher's data folder (flat-colour pictures, button files and
// the English texts) under the given folder, as the launcher and its tests read it.
// Usage: launcherdata <folder>

#include "platform/gui2d/pngimage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct PictureSpec {
    const char* path;  // below data/default
    int width;
    int height;
    unsigned rgba;
};

const PictureSpec kPictures[] = {
    {"pages/common/small-background.png", 540, 200, 0xF0F0F0FF},
    {"pages/common/minimize-close-background.png", 55, 22, 0x303030FF},
    {"pages/common/minimize-close-background2.png", 81, 22, 0x303030FF},
    {"pages/common/user-icon.png", 20, 20, 0x6080A0FF},
    {"pages/common/cover.png", 150, 90, 0x405060FF},
    {"pages/common/bg-small-buttons.png", 312, 34, 0xD0D0D0FF},
    {"pages/common/background-temp.png", 680, 440, 0x202020FF},
    {"pages/common/bg-black.png", 680, 233, 0x101010FF},
    {"pages/login/bg-white.png", 680, 207, 0xF4F4F4FF},
    {"pages/common/bg-minclose.png", 54, 22, 0x303030FF},
    {"pages/common/bg-infotext.png", 420, 160, 0x282828FF},
    {"pages/common/logo-norwend.png", 200, 36, 0xC04020FF},
    {"pages/login/input-username-bg.png", 230, 30, 0xFFFFFFFF},
    {"pages/login/input-password-bg.png", 230, 30, 0xFFFFFFFF},
    {"pages/common/but-big-bg.png", 230, 50, 0xC8C8C8FF},
    {"buttons/button-dark.png", 24, 18, 0x505050FF},
    {"buttons/button-light.png", 24, 18, 0x909090FF},
    {"pages/common/smallbutton.png", 150, 30, 0xE0E0E0FF},
    {"pages/common/smallbutton-over.png", 150, 30, 0x4070C0FF},
    {"pages/common/disabled-smallbutton.png", 150, 30, 0xEAEAEAFF},
    {"pages/common/but-big.png", 225, 44, 0xE0E0E0FF},
    {"pages/common/but-big-over.png", 225, 44, 0x4070C0FF},
    {"pages/login/login.png", 80, 58, 0x4070C0FF},
    {"pages/login/login-over.png", 80, 58, 0x5080D0FF},
    {"pages/login/forgot-password.png", 140, 16, 0xF4F4F4FF},
    {"pages/common/checkbox-unchecked.png", 18, 18, 0xFFFFFFFF},
    {"pages/common/checkbox-checked.png", 18, 18, 0x4070C0FF},
};

struct ButtonSpec {
    const char* path;  // below data/default
    const char* normal;
    const char* over;
};

const ButtonSpec kButtons[] = {
    {"buttons/minimize.but", "buttons\\button-dark.png", "buttons\\button-light.png"},
    {"buttons/close.but", "buttons\\button-dark.png", "buttons\\button-light.png"},
    {"buttons/settings.but", "buttons\\button-dark.png", "buttons\\button-light.png"},
    {"pages/common/minimize.but", "buttons\\button-dark.png", "buttons\\button-light.png"},
    {"pages/common/close.but", "buttons\\button-dark.png", "buttons\\button-light.png"},
    {"pages/common/smallbutton.but", "pages\\common\\smallbutton.png", "pages\\common\\smallbutton-over.png"},
    {"pages/common/disabled-smallbutton.but", "pages\\common\\disabled-smallbutton.png",
     "pages\\common\\disabled-smallbutton.png"},
    {"pages/common/but-big.but", "pages\\common\\but-big.png", "pages\\common\\but-big-over.png"},
    {"pages/login/login.but", "pages\\login\\login.png", "pages\\login\\login-over.png"},
    {"pages/login/forgot-password.but", "pages\\login\\forgot-password.png", "pages\\login\\forgot-password.png"},
    {"pages/common/checkbox-unchecked.but", "pages\\common\\checkbox-unchecked.png",
     "pages\\common\\checkbox-unchecked.png"},
    {"pages/common/checkbox-checked.but", "pages\\common\\checkbox-checked.png", "pages\\common\\checkbox-checked.png"},
};

const char kTexts[] =
    "Launcher.LaunchingPage.Launching Launching the game\n"
    "Launcher.LaunchingPage.Countdown The game starts in __REPLACE__ seconds.\n"
    "Launcher.LaunchingPage.CountdownOneSec The game starts in one second.\n"
    "Launcher.LaunchingPage.LoggingIn Logging in...\n"
    "Launcher.LaunchingPage.SavegameSyncTitle Saved games\n"
    "Launcher.LaunchingPage.GameRunningTitle Game running\n"
    "Launcher.LaunchingPage.GameRunning The game is running.\n"
    "Launcher.LaunchingPage.Logout Log out\n"
    "Launcher.LaunchingPage.Playnow Play now\n"
    "Launcher.ErrorStrings.SavegameUploadFail Your saved games could not be uploaded.\n"
    "Launcher.ErrorStrings.SavegameDownloadFail Your saved games could not be downloaded.\n"
    "Launcher.ErrorStrings.FailedToConnect Could not connect to the Norwend servers.\n"
    "Launcher.ErrorStrings.FailedToConnectTriedProxy Could not connect to the Norwend servers through the proxy __REPLACEME__.\n"
    "Launcher.ErrorStrings.UpdateRequired An update of the game is required.\n"
    "Launcher.ErrorStrings.UpdateRequired_caption Update required\n"
    "Launcher.Savegames.Downloading Downloading your saved games...\n"
    "Launcher.Savegames.Uploading Uploading your saved games...\n"
    "Launcher.Savegames.DisableQuestion Stop keeping your saved games online?\n"
    "Launcher.Savegames.EnableQuestion Keep your saved games online?\n"
    "Launcher.Savegames.DisableCaption Online saved games\n"
    "Launcher.Savegames.Notice The change takes effect at the next start.\n"
    "Launcher.Login.LogInFailed The user name or the password is wrong.\n"
    "Launcher.Login.LogInFailedCaption Log-in failed\n"
    "Launcher.Login.InfoText.Caption Welcome\n"
    "Launcher.Login.InfoText.Text Log in with your Norwend account to play.\n"
    "Launcher.Login.Register.Caption New here?\n"
    "Launcher.Login.Register.TextNoKelvro Create a Norwend account to play online.\n"
    "Launcher.Login.Register.Button Create account\n"
    "Launcher.Login.Login.Caption Log in\n"
    "Launcher.Login.Username User name\n"
    "Launcher.Login.Password Password\n"
    "Launcher.Login.Login.RememberMe Remember me\n"
    "Launcher.Login.Login.LostPassword Lost your password?\n"
    "Launcher.Login.UsernameError Please enter a valid user name.\n"
    "Launcher.Login.UsernameErrorCaption User name\n"
    "Launcher.Login.PasswordError Please enter a valid password.\n"
    "Launcher.Login.PasswordErrorCaption Password\n"
    "Launcher.Login.LostPasswordMessage Your browser opens the page where you can reset your password.\n";

bool WriteFlatPng(const std::string& path, int width, int height, unsigned rgba)
{
    return Platform::Gui2d::WriteRgbaPng(path, width, height, [&](int32_t, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 4 + 0] = uint8_t(rgba >> 24);
            row[size_t(x) * 4 + 1] = uint8_t(rgba >> 16);
            row[size_t(x) * 4 + 2] = uint8_t(rgba >> 8);
            row[size_t(x) * 4 + 3] = uint8_t(rgba);
        }
    });
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: launcherdata <folder>\n");
        return 2;
    }
    const std::string base = std::string(argv[1]) + "/data/default/";
    for (const PictureSpec& picture : kPictures) {
        if (!WriteFlatPng(base + picture.path, picture.width, picture.height, picture.rgba)) {
            std::fprintf(stderr, "launcherdata: cannot write %s\n", picture.path);
            return 1;
        }
    }
    for (const ButtonSpec& button : kButtons) {
        const std::string text = std::string("normal = data\\default\\") + button.normal + "\nover = data\\default\\" +
                                 button.over + "\ndown = data\\default\\" + button.over + "\n";
        if (!WriteTextFile(base + button.path, text))
            return 1;
    }
    if (!WriteTextFile(base + "loc/en-US_loc.txt", kTexts) || !WriteTextFile(std::string(argv[1]) + "/lang.txt", "en-US"))
        return 1;
    return 0;
}
