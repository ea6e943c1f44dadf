#pragma once
// Profile files: "[section]" lines followed by "key=value" lines. Section and key names
// compare without regard to ASCII case; names and values are trimmed of blanks. Lines
// end in CR LF when written; LF alone is read as well.

#include <cstddef>

namespace Platform::Profile {

// Copies the value of key in section (or defaultValue when the file, the section or the
// key is missing) into buffer, cut to size - 1 characters and terminated. Returns the
// characters copied.
size_t ReadString(const char* path, const char* section, const char* key, const char* defaultValue, char* buffer,
                  size_t size);

// Sets key to value in section (adding either when missing). The file is written whole
// to a temporary file beside path and renamed over it, so a failure never leaves a cut
// file; a new file gets mode, an existing one keeps its own. False when the file could
// not be written (path then keeps its old content).
bool WriteString(const char* path, const char* section, const char* key, const char* value, unsigned mode = 0644);

} // namespace Platform::Profile
