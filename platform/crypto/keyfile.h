#pragma once
// A per-user secret kept in a file only its owner may read.

#include <cstddef>
#include <string>

namespace Platform::Crypto {

// "$XDG_CONFIG_HOME/<relative>", else "$HOME/.config/<relative>"; empty when neither is set.
std::string GetUserConfigPath(const char* relative);

// Reads the key of exactly size bytes from path; when the file is missing, makes the
// folders (0700) and a new file (0600) of random bytes. False when the file is not a
// regular file of exactly size bytes, or cannot be read or made.
bool LoadOrCreateKeyFile(const std::string& path, void* key, size_t size);

} // namespace Platform::Crypto
