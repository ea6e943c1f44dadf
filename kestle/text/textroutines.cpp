#include "kestle/text/textroutines.h"

#include "kestle/text/casemap.h"

#include <strings.h>

#include <cstring>

namespace Kestle {
namespace {

// A capacity of 0 has no room even for the NUL: nothing is written.
template <typename Ch>
uint32_t CopyN(Ch* destination, const Ch* source, uint32_t maxCount, uint32_t capacity) {
    if (capacity == 0)
        return 0;
    const uint32_t limit = maxCount < capacity - 1 ? maxCount : capacity - 1;
    uint32_t n = 0;
    while (n < limit && source[n] != 0) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = 0;
    return n;
}

template <typename Ch>
uint32_t UnitCount(const Ch* text) {
    uint32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

int Sign(int d) { return (d > 0) - (d < 0); }

// Walks both texts until the first difference of the mapped characters,
// compared as signed bytes; 0 after maxCount positions.
template <typename Map>
int Compare(const char* a, const char* b, size_t maxCount, Map map) {
    for (size_t i = 0; i < maxCount; ++i) {
        const auto ca = static_cast<int8_t>(map(static_cast<uint8_t>(a[i])));
        const auto cb = static_cast<int8_t>(map(static_cast<uint8_t>(b[i])));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

constexpr size_t kAll = ~size_t{0};

uint8_t Plain(uint8_t c) { return c; }
uint8_t Path(uint8_t c) { return c == '/' ? '\\' : c; }
uint8_t PathNoCase(uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c + 0x20);
    return Path(c);
}
uint8_t Lower(uint8_t c) { return LowerCaseMap[c]; }

template <typename Map>
int CompareFirst(const char* a, const char* b, Map map) {
    const auto ca = static_cast<int8_t>(map(static_cast<uint8_t>(*a)));
    const auto cb = static_cast<int8_t>(map(static_cast<uint8_t>(*b)));
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

} // namespace

uint32_t StrCopy(char* destination, const char* source) {
    const size_t n = std::strlen(source);
    std::memcpy(destination, source, n + 1);
    return static_cast<uint32_t>(n);
}

uint32_t StrCopyN(char* destination, const char* source, uint32_t maxCount, uint32_t capacity) {
    return CopyN(destination, source, maxCount, capacity);
}

uint32_t StrCopyN(char* destination, const char* source, uint32_t capacity) {
    return CopyN(destination, source, capacity, capacity);
}

// Room left after the destination's text; 0 when it already fills the
// capacity, so a too-long destination is never written past.
template <typename Ch>
uint32_t Remaining(const Ch* destination, uint32_t capacity, uint32_t& used) {
    used = UnitCount(destination);
    return used < capacity ? capacity - used : 0;
}

uint32_t StrCatN(char* destination, const char* source, uint32_t capacity) {
    uint32_t used;
    const uint32_t room = Remaining(destination, capacity, used);
    return CopyN(destination + used, source, room, room);
}

uint32_t StrCatCountN(char* destination, const char* source, uint32_t maxCount, uint32_t capacity) {
    uint32_t used;
    const uint32_t room = Remaining(destination, capacity, used);
    return CopyN(destination + used, source, maxCount, room);
}

uint32_t WStrCopyN(char16_t* destination, const char16_t* source, uint32_t maxCount, uint32_t capacity) {
    return CopyN(destination, source, maxCount, capacity);
}

uint32_t WStrCopyN(char16_t* destination, const char16_t* source, uint32_t capacity) {
    return CopyN(destination, source, capacity, capacity);
}

uint32_t WStrCatN(char16_t* destination, const char16_t* source, uint32_t maxCount, uint32_t capacity) {
    uint32_t used;
    const uint32_t room = Remaining(destination, capacity, used);
    return CopyN(destination + used, source, maxCount, room);
}

uint32_t StrToUpper(char* destination, const char* source) {
    uint32_t n = 0;
    for (; source[n] != 0; ++n)
        destination[n] = static_cast<char>(UpperCaseMap[static_cast<uint8_t>(source[n])]);
    destination[n] = 0;
    return n;
}

uint32_t StrToUpperInPlace(char* text) { return StrToUpper(text, text); }

uint32_t WStrToUpper(char16_t* destination, const char16_t* source) {
    uint32_t n = 0;
    for (; source[n] != 0; ++n)
        destination[n] = WToUpper(source[n]);
    destination[n] = 0;
    return n;
}

bool IsPrintable(char c) { return (CharClassTable[static_cast<uint8_t>(c)] & CharClassPrintable) != 0; }
char ToLower(char c) { return static_cast<char>(LowerCaseMap[static_cast<uint8_t>(c)]); }
char ToUpper(char c) { return static_cast<char>(UpperCaseMap[static_cast<uint8_t>(c)]); }

char16_t WToUpper(char16_t c) {
    return c < 256 ? static_cast<char16_t>(UpperCaseMap[c]) : c;
}

// The C library's search reads whole words once aligned and, like this
// routine, finds the terminator when asked for NUL.
const char* StrChr(const char* text, char c) { return std::strchr(text, c); }

char* StrChr(char* text, char c) {
    return const_cast<char*>(StrChr(static_cast<const char*>(text), c));
}

const char16_t* WStrChr(const char16_t* text, char16_t c) {
    for (; *text != 0; ++text)
        if (*text == c)
            return text;
    return nullptr;
}

uint32_t WStrLen(const char16_t* text) { return UnitCount(text); }

int StrNICmp(const char* a, const char* b, size_t count) { return Sign(strncasecmp(a, b, count)); }

char* StrReplaceChar(char* text, char oldChar, char newChar) {
    for (char* p = text; *p != 0; ++p)
        if (*p == oldChar)
            *p = newChar;
    return text;
}

int StrCompare(const char* a, const char* b) { return Compare(a, b, kAll, Plain); }
int StrCompareN(const char* a, const char* b, size_t maxCount) { return Compare(a, b, maxCount, Plain); }
int PathCompare(const char* a, const char* b) { return Compare(a, b, kAll, Path); }
int PathCompareN(const char* a, const char* b, size_t maxCount) { return Compare(a, b, maxCount, Path); }
int PathCompareNoCase(const char* a, const char* b) { return Compare(a, b, kAll, PathNoCase); }
int PathCompareNoCaseN(const char* a, const char* b, size_t maxCount) {
    return Compare(a, b, maxCount, PathNoCase);
}
int StrCompareNoCase(const char* a, const char* b) { return Compare(a, b, kAll, Lower); }

int CharCompare(const char* a, const char* b) { return CompareFirst(a, b, Plain); }
int PathCharCompare(const char* a, const char* b) { return CompareFirst(a, b, Path); }
int PathCharCompareNoCase(const char* a, const char* b) { return CompareFirst(a, b, PathNoCase); }
int CharCompareNoCase(const char* a, const char* b) { return CompareFirst(a, b, Lower); }

bool WildcardMatch(const char* pattern, const char* text) {
    // One matcher for both argument orders keeps the two forms identical.
    const char* t = text;
    const char* p = pattern;
    while (*t != 0 && *p != '*') {
        if (*p != *t && *p != '?')
            return false;
        ++p;
        ++t;
    }
    const char* restartPattern = nullptr;
    const char* restartText = nullptr;
    while (*t != 0) {
        if (*p == '*') {
            if (*++p == 0)
                return true;
            restartPattern = p;
            restartText = t + 1;
        } else if (*p == *t || *p == '?') {
            ++p;
            ++t;
        } else {
            if (restartPattern == nullptr)
                return false;
            p = restartPattern;
            t = restartText++;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

const void* MemFindChar(const void* block, size_t length, uint8_t c) {
    return length == 0 ? nullptr : std::memchr(block, c, length);
}

const void* MemFindCharReverse(const void* block, size_t length, uint8_t c) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = length; i > 0; --i)
        if (bytes[i - 1] == c)
            return bytes + i - 1;
    return nullptr;
}

} // namespace Kestle
