#pragma once
// One copy of the game at a time, the program's folder as the working folder, and the
// raised priority of the game process.

#include <cstdint>

namespace Platform {

enum class SingleInstance : int32_t {
    kAcquired = 0,       // this process is the only one
    kAlreadyRunning = 1, // another process holds the lock
    kFailed = 2,         // no lock file could be opened (treated as the only one by callers)
};

// An exclusive lock on "<name>.lock" in $XDG_RUNTIME_DIR (else /tmp/<name>-<uid>.lock).
// The lock is held until the process ends, however it ends; the file is never removed.
SingleInstance AcquireSingleInstance(const char* name);
// The lock file's path for the name; false when it does not fit.
bool GetSingleInstancePath(const char* name, char* buffer, uint32_t size);

// chdir; false when the folder cannot be entered.
bool SetCurrentDirectoryPath(const char* path);

// Raises the process's scheduling priority above normal; false when the system refused
// (callers ignore it: the game runs at normal priority then).
bool RaiseProcessPriority();

} // namespace Platform
