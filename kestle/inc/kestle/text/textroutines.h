#pragma once
// Routines over NUL-terminated 8-bit and 16-bit (char16_t) text. None allocates.
// Comparisons answer -1, 0 or 1 and compare characters as signed 8-bit values,
// so text that ends where the other goes on with a byte of 0x80 or above is
// the greater one. Callers pass capacities of at least 1.

#include <cstddef>
#include <cstdint>

namespace Kestle {

// Copies source and its NUL; returns the characters copied (NUL excluded).
uint32_t StrCopy(char* destination, const char* source);
// Copies at most min(maxCount, capacity - 1) characters, stopping at the NUL,
// then always writes a NUL. Returns the characters copied.
uint32_t StrCopyN(char* destination, const char* source, uint32_t maxCount, uint32_t capacity);
// Shorthand: the capacity is the maximum count.
uint32_t StrCopyN(char* destination, const char* source, uint32_t capacity);
// Appends source at the end of destination, within capacity characters in all.
uint32_t StrCatN(char* destination, const char* source, uint32_t capacity);
uint32_t StrCatCountN(char* destination, const char* source, uint32_t maxCount, uint32_t capacity);

uint32_t WStrCopyN(char16_t* destination, const char16_t* source, uint32_t maxCount, uint32_t capacity);
uint32_t WStrCopyN(char16_t* destination, const char16_t* source, uint32_t capacity);
uint32_t WStrCatN(char16_t* destination, const char16_t* source, uint32_t maxCount, uint32_t capacity);

// Copy through UpperCaseMap; return the length.
uint32_t StrToUpper(char* destination, const char* source);
uint32_t StrToUpperInPlace(char* text);
// 16-bit upper case: ASCII a-z, and units below 256 through UpperCaseMap
// (Latin-1); other units stay. destination may equal source.
uint32_t WStrToUpper(char16_t* destination, const char16_t* source);

bool IsPrintable(char c);
char ToLower(char c);
char ToUpper(char c);
char16_t WToUpper(char16_t c);

// First occurrence of c; searching for NUL finds the terminator.
const char* StrChr(const char* text, char c);
char* StrChr(char* text, char c);
// First occurrence before the terminator; a NUL is never found.
const char16_t* WStrChr(const char16_t* text, char16_t c);
uint32_t WStrLen(const char16_t* text);

// ASCII case-insensitive comparison of at most count characters.
int StrNICmp(const char* a, const char* b, size_t count);
char* StrReplaceChar(char* text, char oldChar, char newChar);

int StrCompare(const char* a, const char* b);
int StrCompareN(const char* a, const char* b, size_t maxCount);
// '/' reads as '\' on both sides.
int PathCompare(const char* a, const char* b);
int PathCompareN(const char* a, const char* b, size_t maxCount);
// '/' reads as '\', and only ASCII 'A'-'Z' fold to lower case.
int PathCompareNoCase(const char* a, const char* b);
int PathCompareNoCaseN(const char* a, const char* b, size_t maxCount);
// Both sides through LowerCaseMap (Latin-1 capitals fold too).
int StrCompareNoCase(const char* a, const char* b);

// The same four orders on the first character of each argument, for sorting.
int CharCompare(const char* a, const char* b);
int PathCharCompare(const char* a, const char* b);
int PathCharCompareNoCase(const char* a, const char* b);
int CharCompareNoCase(const char* a, const char* b);

// '*' matches any run (also empty), '?' one character, the rest themselves,
// case-sensitively; no escape.
bool WildcardMatch(const char* pattern, const char* text);

const void* MemFindChar(const void* block, size_t length, uint8_t c);
const void* MemFindCharReverse(const void* block, size_t length, uint8_t c);

} // namespace Kestle
