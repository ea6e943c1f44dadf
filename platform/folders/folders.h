#pragma once
// Application-data folders and the process's current folder. Paths are at most
// kMaxPath - 1 characters; a longer one is a failure.

#include <cstddef>

namespace Platform::Folders {

constexpr size_t kMaxPath = 260;

// The per-user folder for application data ($XDG_CONFIG_HOME, else $HOME/.config),
// created with its missing parents when create is set. False when it cannot be named.
bool GetUserDataFolder(char* buffer, size_t size, bool create);
// The folder for every user's application data (the first entry of $XDG_CONFIG_DIRS,
// else /etc/xdg), created when create is set and allowed.
bool GetCommonDataFolder(char* buffer, size_t size, bool create);
// Creates path and every missing parent; an existing folder is no failure.
bool CreateFolderTree(const char* path);
// The current folder; false when it does not fit.
bool GetCurrentFolder(char* buffer, size_t size);

} // namespace Platform::Folders
