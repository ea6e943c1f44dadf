#pragma once
// The process-level facts the launcher library asks the system for: ids, the
// executable's path, the environment, the working folder and the clock text.

#include <cstddef>
#include <cstdint>

namespace Platform {

uint32_t GetCurrentPid();
uint32_t GetCurrentUid();

// Full path of the running executable, cut to size − 1 characters and terminated.
// Returns the length written (0 on failure, with an empty text).
size_t GetExecutablePath(char* buffer, size_t size);

// Current directory into buffer; false (empty text) when it does not fit or fails.
bool GetCurrentDirectoryPath(char* buffer, size_t size);

// The environment value, or null when unset. The pointer is the environment's own.
const char* GetEnvironmentValue(const char* name);

bool FileExists(const char* path);

// Seconds since 1970-01-01 UTC.
uint64_t GetUnixTime();
// The 26-character calendar text of the local time ("Wed Jun 30 21:49:08 1993\n").
void FormatLocalCalendarTime(char* buffer, size_t size);

// The raw command line: NUL-separated words of /proc/self/cmdline. Returns the byte
// count, 0 when unreadable. The buffer is heap memory owned by the caller (free with
// FreeCommandLineBytes).
size_t ReadCommandLineBytes(char** bytes);
void FreeCommandLineBytes(char* bytes);

} // namespace Platform
