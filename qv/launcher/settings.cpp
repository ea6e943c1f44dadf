#include "qv/launcher/settings.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/file/diskops.h"
#include "platform/profile/profile.h"

namespace qv::launcher {

namespace {

struct SettingsPathState {
    std::mutex myMutex;
    std::string myOverride;
    std::string myPath;
};

SettingsPathState& GetSettingsPathState()
{
    static SettingsPathState* state = new SettingsPathState();
    return *state;
}

} // namespace

void SetSettingsPath(const char* path)
{
    SettingsPathState& state = GetSettingsPathState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    state.myOverride = path ? path : "";
}

const char* GetSettingsPath()
{
    SettingsPathState& state = GetSettingsPathState();
    std::lock_guard<std::mutex> lock(state.myMutex);
    if (!state.myOverride.empty()) {
        state.myPath = state.myOverride;
    } else {
        char folder[260] = {};
        if (!Platform::DiskOps::GetWorkingDirectory(folder, sizeof(folder)))
            folder[0] = 0;
        state.myPath = folder[0] ? std::string(folder) + "/settings.ini" : std::string("settings.ini");
    }
    return state.myPath.c_str();
}

bool WriteSetting(const char* section, const char* key, const char* value)
{
    std::string path = GetSettingsPath();
    return Platform::Profile::WriteString(path.c_str(), section, key, value, kSettingsFileMode);
}

bool ReadSetting(const char* section, const char* key, const char* defaultValue, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    std::string path = GetSettingsPath();
    return Platform::Profile::ReadString(path.c_str(), section, key, defaultValue, buffer, size_t(size)) > 0;
}

} // namespace qv::launcher
