#include "app/playersettings.h"

#include "app/settings.h"
#include "platform/profile/profile.h"

namespace {
constexpr const char kPlayerSection[] = "Player";
constexpr const char kLastUsedProfileKey[] = "LastUsedProfile";
} // namespace

size_t PlayerSettings::ReadLastUsedProfile(char* buffer, size_t size) {
    return Platform::Profile::ReadString(Settings::GetIniPath(), kPlayerSection, kLastUsedProfileKey, "", buffer, size);
}

bool PlayerSettings::WriteLastUsedProfile(const char* name) {
    return Platform::Profile::WriteString(Settings::GetIniPath(), kPlayerSection, kLastUsedProfileKey, name);
}
