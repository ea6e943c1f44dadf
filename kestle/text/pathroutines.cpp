#include "kestle/text/pathroutines.h"

#include "kestle/text/textroutines.h"

#include <cstring>

namespace System {
namespace {

// Bounded copy of a part: the destination holds maximum + 1 characters.
void CopyPart(char* destination, const char* start, size_t length, uint32_t maximum) {
    if (length > maximum)
        length = maximum;
    std::memcpy(destination, start, length);
    destination[length] = 0;
}

} // namespace

bool WildcardMatch(const char* text, const char* pattern) { return Kestle::WildcardMatch(pattern, text); }

void SplitPath(const char* path, const char** lastDot, const char** lastSeparator, const char** end) {
    if (path == nullptr || *path == 0)
        return;
    const char* e = path + std::strlen(path);
    if (end != nullptr)
        *end = e;
    bool dotFound = false;
    for (const char* p = e; p != path;) {
        --p;
        if (*p == '\\' || *p == '/') {
            if (lastSeparator != nullptr)
                *lastSeparator = p;
            return;
        }
        if (*p == '.' && !dotFound) {
            dotFound = true;
            if (lastDot != nullptr)
                *lastDot = p;
        }
    }
}

void GetFileName(const char* path, bool keepExtension, char* destination, uint32_t maximum) {
    const char* dot = nullptr;
    const char* separator = nullptr;
    const char* end = path;
    SplitPath(path, &dot, &separator, &end);
    const char* start = separator != nullptr ? separator + 1 : path;
    const char* stop = (!keepExtension && dot != nullptr) ? dot : end;
    CopyPart(destination, start, static_cast<size_t>(stop - start), maximum);
}

void GetDirectory(const char* path, char* destination, uint32_t maximum) {
    const char* separator = nullptr;
    SplitPath(path, nullptr, &separator, nullptr);
    CopyPart(destination, path, separator != nullptr ? static_cast<size_t>(separator - path) : 0, maximum);
}

void GetExtension(const char* path, char* destination, uint32_t maximum) {
    const char* dot = nullptr;
    const char* end = nullptr;
    SplitPath(path, &dot, nullptr, &end);
    if (dot == nullptr) {
        CopyPart(destination, "", 0, maximum);
        return;
    }
    CopyPart(destination, dot + 1, static_cast<size_t>(end - dot - 1), maximum);
}

void RemoveSuffix(const char* text, const char* suffix, char* destination, uint32_t maximum) {
    const size_t n = std::strlen(text);
    const size_t s = std::strlen(suffix);
    size_t keep = n;
    if (s <= n && std::memcmp(text + n - s, suffix, s) == 0)
        keep = n - s;
    CopyPart(destination, text, keep, maximum);
}

uint32_t ParseHex(const char* text) {
    if (text == nullptr)
        return 0;
    // The "0x" is skipped unchecked, but never past the end of a short text.
    for (int i = 0; i < 2 && *text != 0; ++i)
        ++text;
    uint32_t value = 0;
    for (; *text != 0; ++text) {
        const char c = *text;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        value = value * 16 + digit;
    }
    return value;
}

} // namespace System
