#pragma once
// Profile files: "[section]" lines followed by "key=value" lines. Section and key names
// compare without regard to ASCII case and the first match wins (a later section or key
// of the same name is never seen); names and values are trimmed of blanks. Lines that are
// neither a header nor a key=value pair are kept and skipped. Lines end in CR LF when
// written; LF alone is read as well, and a file cut in mid-line reads up to the cut. A
// missing file reads as empty.

#include <cstddef>
#include <cstdint>

namespace Platform::Profile {

// Copies the value of key in section (or defaultValue when the file, the section or the
// key is missing) into buffer, cut to size - 1 characters and terminated. Returns the
// characters copied.
size_t ReadString(const char* path, const char* section, const char* key, const char* defaultValue, char* buffer,
                  size_t size);

// The value of key as an optional sign followed by decimal digits (what follows them is
// ignored; no digits read as 0), as an unsigned 32-bit word ("-1" is 0xFFFFFFFF);
// defaultValue when the file, the section or the key is missing.
uint32_t ReadInt(const char* path, const char* section, const char* key, int32_t defaultValue);

// Section names in file order, each followed by a NUL and the list by a second NUL. A list
// that does not fit is cut: the last name is cut short and the buffer ends in two NULs.
// Returns the characters written less the final NUL (size - 2 when cut); 0 for a missing
// or empty file.
size_t ReadSectionNames(const char* path, char* buffer, size_t size);

// Sets key to value in section (adding the file, the section or the key when missing);
// a null value deletes the key. The file is written whole to a temporary file beside path
// and renamed over it, so a failure never leaves a cut file; a new file gets mode, an
// existing one keeps its own. False when the file could not be written (path then keeps
// its old content).
bool WriteString(const char* path, const char* section, const char* key, const char* value, unsigned mode = 0644);

// Tests: makes every rename of a finished temporary file fail while set.
void SetRenameFailureForTests(bool fail);

} // namespace Platform::Profile
