#pragma once
// The player's own byte-string and memory routines. They accept absent (null)
// arguments and give the results the player's callers rely on; the no-case forms
// fold only the ASCII letters A-Z.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

void* MemFill(void* p, uint8_t value, size_t n);
// Forward copy; the regions may overlap only when dst lies before src.
void* MemCopy(void* dst, const void* src, size_t n);
int32_t MemCompare(const void* a, const void* b, size_t n);
// Clears n / 4 whole words; a tail of n % 4 bytes is kept.
void MemZeroWords(void* p, size_t n);

uint32_t StrLen(const char* s);
char* StrCopy(char* dst, const char* src);
// Writes exactly n bytes: src, then terminators up to n (none when src fills n).
char* StrCopyN(char* dst, const char* src, size_t n);
char* StrAppend(char* dst, const char* src);
const char* StrFindChar(const char* s, char c);
const char* StrFind(const char* haystack, const char* needle);
int32_t StrCompare(const char* a, const char* b);
int32_t StrCompareNoCase(const char* a, const char* b);
int32_t StrCompareN(const char* a, const char* b, size_t n);
int32_t StrCompareNNoCase(const char* a, const char* b, size_t n);

// The text records' allocation from their owner's heap; a count whose byte size
// does not fit 32 bits fails.
void* PlayerAlloc(SmallObjectHeap* heap, size_t count, size_t elementSize);
void PlayerFree(void* block);

} // namespace Vesk
