#pragma once
// File-name routines over 8-bit text. Results go to a caller's buffer that
// holds at least maximum + 1 characters; nothing allocates.

#include <cstdint>

namespace System {

// True when the whole text matches: '*' any run (also empty), '?' any one
// character, the rest themselves, case-sensitively; no escape.
bool WildcardMatch(const char* text, const char* pattern);

// Scans from the end: end = the terminating NUL, lastSeparator = rightmost '\'
// or '/', lastDot = rightmost '.' after that separator. Outputs not found keep
// what the caller put there; an empty path sets nothing. Any output may be null.
void SplitPath(const char* path, const char** lastDot, const char** lastSeparator, const char** end);

// The part after the last separator (all of it when there is none), without
// the extension unless keepExtension.
void GetFileName(const char* path, bool keepExtension, char* destination, uint32_t maximum);
// The part before the last separator; empty when there is none.
void GetDirectory(const char* path, char* destination, uint32_t maximum);
// The part after the last dot that follows the last separator; empty when none.
void GetExtension(const char* path, char* destination, uint32_t maximum);
// The text without suffix when it ends with it (case-sensitive), else all of it.
void RemoveSuffix(const char* text, const char* suffix, char* destination, uint32_t maximum);

// Reads "0x"-style ids: the first two characters are skipped, then hex digits;
// any other character counts as 0, and digits beyond the eighth push out the
// first ones.
uint32_t ParseHex(const char* text);

} // namespace System
