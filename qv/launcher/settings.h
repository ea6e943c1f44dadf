#pragma once
// The launcher's settings file, "settings.ini" in the current folder. It will hold the
// password: a file made here is readable by its owner only.

namespace qv::launcher {

constexpr unsigned kSettingsFileMode = 0600;

// The path of the settings file: the current folder's "settings.ini" (at most 259
// characters of folder), or the test seam's path.
const char* GetSettingsPath();
// Test seam: another settings file; null restores the default.
void SetSettingsPath(const char* path);

// True when the file was written.
bool WriteSetting(const char* section, const char* key, const char* value);
// Copies the value (or defaultValue) into buffer; true when the value read is not empty.
bool ReadSetting(const char* section, const char* key, const char* defaultValue, char* buffer, int size);

} // namespace qv::launcher
