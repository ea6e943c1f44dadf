#include "app/settings.h"

#include "platform/folders/folders.h"

#include <cstdio>

namespace {

constexpr const char kProductFolder[] = "/Norwend/Kestrin's Tolvar 2";
constexpr const char kIniFileName[] = "Kestrin2.ini";
constexpr const char kDefaultBindingsFileName[] = "DefaultBindings.map";

char g_userFolder[Settings::kMaxPath];
char g_commonFolder[Settings::kMaxPath];
char g_workingFolder[Settings::kMaxPath];
bool g_workingFolderFetched = false;
char g_iniPath[Settings::kMaxPath];
char g_defaultBindingsPath[Settings::kMaxPath];

// base + the product folder, created; empty when the base cannot be named or the path
// does not fit (every file under it then reads as missing).
const char* BuildSettingsFolder(char* buffer, bool user) {
    char base[Settings::kMaxPath];
    buffer[0] = 0;
    const bool named = user ? Platform::Folders::GetUserDataFolder(base, sizeof(base), true)
                            : Platform::Folders::GetCommonDataFolder(base, sizeof(base), true);
    if (!named)
        return buffer;
    const int n = std::snprintf(buffer, Settings::kMaxPath, "%s%s", base, kProductFolder);
    if (n < 0 || size_t(n) >= Settings::kMaxPath) {
        buffer[0] = 0;
        return buffer;
    }
    Platform::Folders::CreateFolderTree(buffer);
    return buffer;
}

const char* BuildSettingsFilePath(char* buffer, const char* folder, const char* name) {
    buffer[0] = 0;
    if (!folder[0])
        return buffer;
    const int n = std::snprintf(buffer, Settings::kMaxPath, "%s/%s", folder, name);
    if (n < 0 || size_t(n) >= Settings::kMaxPath)
        buffer[0] = 0;
    return buffer;
}

} // namespace

const char* Settings::GetUserFolder() { return BuildSettingsFolder(g_userFolder, true); }

const char* Settings::GetCommonFolder() { return BuildSettingsFolder(g_commonFolder, false); }

const char* Settings::GetWorkingFolder() {
    if (!g_workingFolderFetched) {
        if (!Platform::Folders::GetCurrentFolder(g_workingFolder, sizeof(g_workingFolder)))
            g_workingFolder[0] = 0;
        g_workingFolderFetched = true;
    }
    return g_workingFolder;
}

const char* Settings::GetIniPath() { return BuildSettingsFilePath(g_iniPath, GetUserFolder(), kIniFileName); }

const char* Settings::GetDefaultBindingsPath() {
    return BuildSettingsFilePath(g_defaultBindingsPath, GetWorkingFolder(), kDefaultBindingsFileName);
}

void Settings::ForgetWorkingFolder() { g_workingFolderFetched = false; }
