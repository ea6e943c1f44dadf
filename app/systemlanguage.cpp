#include "app/systemlanguage.h"

#include "kestle/file/language.h"
#include "platform/registry/registry.h"
#include "platform/sysparams/sysparams.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace System {

namespace {

constexpr const char kLanguageKey[] = "SOFTWARE\\Norwend\\Kestrin's Tolvar II";
constexpr const char kLanguageValue[] = "Language";
constexpr uint32_t kHomeServerSuite = 0x8000;

struct RegistryLanguageName {
    const char* name;
    Language language;
};
// Compared in this order.
constexpr RegistryLanguageName kRegistryLanguageNames[] = {
    {"French", Language_French},       {"Spanish", Language_Spanish},   {"German", Language_German},
    {"Italian", Language_Italian},     {"Japanese", Language_Japanese}, {"Korean", Language_Korean},
    {"Russian", Language_Russian},     {"Czech", Language_Czech},       {"Polish", Language_Polish},
    {"Chinese", Language_Chinese},     {"Hungarian", Language_Hungarian}, {"Dutch", Language_Dutch},
    {"Danish", Language_Danish},       {"Norwegian", Language_Norwegian}, {"Swedish", Language_Swedish}};

char g_osVersionText[256];
bool g_osVersionTextReady = false;

} // namespace

Language LanguageFromRegistryText(const char* text) {
    if (strncmp(text, "English", 7) == 0)
        return Language_English;
    for (const RegistryLanguageName& entry : kRegistryLanguageNames) {
        if (strncasecmp(text, entry.name, strlen(entry.name)) == 0)
            return entry.language;
    }
    return Language_English;
}

Language ReadRegistryLanguage() {
    Platform::Registry::Key key = nullptr;
    if (Platform::Registry::OpenKey(Platform::Registry::Root::LocalMachine, kLanguageKey, &key) !=
        Platform::Registry::kSuccess)
        return Language_English;
    // One byte more than the value may fill: a value without a terminator still ends here.
    uint8_t value[kRegistryValueSize + 1] = {};
    uint32_t size = kRegistryValueSize;
    const int32_t result = Platform::Registry::QueryValue(key, kLanguageValue, value, &size);
    Platform::Registry::CloseKey(key);
    if (result != Platform::Registry::kSuccess)
        return Language_English;
    value[size < kRegistryValueSize ? size : kRegistryValueSize] = 0;
    return LanguageFromRegistryText(reinterpret_cast<const char*>(value));
}

void InitLanguages() {
    const uint32_t language = uint32_t(ReadRegistryLanguage());
    SetTextLanguage(language);
    SetSubtitlesLanguage(language);
    SetSoundLanguage(language);
}

const char* GetOsVersionName(uint32_t major, uint32_t minor, bool workstation, bool x64Processor, uint32_t suiteMask,
                             bool serverR2) {
    if (major == 5 && minor == 0)
        return "Windows 2000 ";
    if (major == 5 && minor == 1)
        return "Windows XP ";
    if (major == 5 && minor == 2) {
        if (workstation && x64Processor)
            return "Windows XP Professional x64 Edition ";
        if (suiteMask & kHomeServerSuite)
            return "Windows Home Server ";
        return serverR2 ? "Windows Server 2003 R2 " : "Windows Server 2003 ";
    }
    if (major == 6 && minor == 0)
        return workstation ? "Windows Vista " : "Windows Server 2008 ";
    if (major == 6 && minor == 1)
        return workstation ? "Windows 7 " : "Windows Server 2008 R2 ";
    return "Unknown Windows version :( ";
}

const char* GetOsVersionText() {
    if (g_osVersionTextReady)
        return g_osVersionText;
    Platform::SysParams::OsVersion version;
    Platform::SysParams::GetOsVersion(&version);
    const char* name = GetOsVersionName(version.major, version.minor, version.workstation, version.x64Processor,
                                        version.suiteMask, version.serverR2);
    std::snprintf(g_osVersionText, sizeof(g_osVersionText), "%.64s%.64s", name, version.servicePack);
    g_osVersionTextReady = true;
    return g_osVersionText;
}

} // namespace System
