#pragma once
// The installed language from the registry, and the operating-system text.

#include "app/systemclasses.h"

namespace System {

constexpr size_t kRegistryValueSize = 256;

// The language the installer recorded; English (1) when it cannot be read or is unknown.
Language ReadRegistryLanguage();
// The language of a registry value's text (a prefix match on the names, ignoring case).
Language LanguageFromRegistryText(const char* text);
// Sets the text, subtitle and sound languages to the registry language.
void InitLanguages();
// The system's name and release, computed at the first call.
const char* GetOsVersionText();
// The name row for a version record (without the release text).
const char* GetOsVersionName(uint32_t major, uint32_t minor, bool workstation, bool x64Processor, uint32_t suiteMask,
                             bool serverR2);

} // namespace System
