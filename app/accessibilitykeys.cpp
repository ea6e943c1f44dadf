#include "app/accessibilitykeys.h"

#include "app/settings.h"
#include "platform/profile/profile.h"
#include "platform/sysparams/sysparams.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr const char kStartupSection[] = "Startup";
constexpr const char kStickyKeysKey[] = "StickyKeys";
constexpr const char kToggleKeysKey[] = "ToggleKeys";
constexpr const char kFilterKeysKey[] = "FilterKeys";
// The shortcut key and its confirmation.
constexpr uint32_t kShortcutBits = Platform::SysParams::kHotKeyActive | Platform::SysParams::kConfirmHotKey;

Platform::SysParams::StickyKeys g_savedStickyKeys;
Platform::SysParams::ToggleKeys g_savedToggleKeys;
Platform::SysParams::FilterKeys g_savedFilterKeys;
bool g_accessibilitySaved = false;
bool g_accessibilityRestored = true;

// A non-zero "Startup" value is the user's own flag word from a run that did not restore it.
void TakeStartupFlags(const char* iniPath, const char* key, uint32_t* flags) {
    const uint32_t stored = Platform::Profile::ReadInt(iniPath, kStartupSection, key, 0);
    if (stored != 0)
        *flags = stored;
}

void WriteStartupFlags(const char* key, uint32_t flags) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", flags);
    (void)Platform::Profile::WriteString(Settings::GetIniPath(), kStartupSection, key, text);
}

} // namespace

void AccessibilityKeys::Guard(bool restore) {
    g_accessibilityRestored = restore;
    if (restore) {
        if (!g_accessibilitySaved)
            return;
        Platform::SysParams::SetStickyKeys(g_savedStickyKeys);
        Platform::SysParams::SetToggleKeys(g_savedToggleKeys);
        Platform::SysParams::SetFilterKeys(g_savedFilterKeys);
        for (const char* key : {kStickyKeysKey, kToggleKeysKey, kFilterKeysKey})
            (void)Platform::Profile::WriteString(Settings::GetIniPath(), kStartupSection, key, nullptr);
        return;
    }
    Platform::SysParams::GetStickyKeys(&g_savedStickyKeys);
    Platform::SysParams::GetToggleKeys(&g_savedToggleKeys);
    Platform::SysParams::GetFilterKeys(&g_savedFilterKeys);
    g_accessibilitySaved = true;
    const char* iniPath = Settings::GetIniPath();
    TakeStartupFlags(iniPath, kStickyKeysKey, &g_savedStickyKeys.flags);
    TakeStartupFlags(iniPath, kToggleKeysKey, &g_savedToggleKeys.flags);
    TakeStartupFlags(iniPath, kFilterKeysKey, &g_savedFilterKeys.flags);
    if (!(g_savedStickyKeys.flags & Platform::SysParams::kFeatureOn)) {
        Platform::SysParams::StickyKeys off = g_savedStickyKeys;
        off.flags &= ~kShortcutBits;
        Platform::SysParams::SetStickyKeys(off);
        WriteStartupFlags(kStickyKeysKey, g_savedStickyKeys.flags);
    }
    if (!(g_savedToggleKeys.flags & Platform::SysParams::kFeatureOn)) {
        Platform::SysParams::ToggleKeys off = g_savedToggleKeys;
        off.flags &= ~kShortcutBits;
        Platform::SysParams::SetToggleKeys(off);
        WriteStartupFlags(kToggleKeysKey, g_savedToggleKeys.flags);
    }
    if (!(g_savedFilterKeys.flags & Platform::SysParams::kFeatureOn)) {
        Platform::SysParams::FilterKeys off = g_savedFilterKeys;
        off.flags &= ~kShortcutBits;
        Platform::SysParams::SetFilterKeys(off);
        WriteStartupFlags(kFilterKeysKey, g_savedFilterKeys.flags);
    }
}

bool AccessibilityKeys::IsRestored() { return g_accessibilityRestored; }

void AccessibilityKeys::ResetForTests() {
    g_savedStickyKeys = {};
    g_savedToggleKeys = {};
    g_savedFilterKeys = {};
    g_accessibilitySaved = false;
    g_accessibilityRestored = true;
}
