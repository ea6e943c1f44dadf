#pragma once
// The "Player" section of the settings file.

#include <cstddef>

class PlayerSettings {
public:
    // The characters read ("" when absent).
    static size_t ReadLastUsedProfile(char* buffer, size_t size);
    // False when the file could not be written.
    static bool WriteLastUsedProfile(const char* name);
};
