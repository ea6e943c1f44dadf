#pragma once
// Where the game keeps its settings: the per-user and all-users settings folders, the
// settings file "Kestrin2.ini" and the read-only "DefaultBindings.map" of the working
// folder. Each operation returns a buffer of its own that its next call overwrites;
// building a folder path creates the folder (errors ignored: a folder that cannot be
// made reads as defaults).

#include <cstddef>

class Settings {
public:
    static constexpr size_t kMaxPath = 260;

    static const char* GetUserFolder();
    static const char* GetCommonFolder();
    // The current folder at the first call; later changes of the current folder are not seen.
    static const char* GetWorkingFolder();
    static const char* GetIniPath();
    static const char* GetDefaultBindingsPath();

    // Tests: the next GetWorkingFolder fetches the current folder again.
    static void ForgetWorkingFolder();
};
