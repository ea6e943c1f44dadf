#include "vesk/text/playerstring.h"

#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

// 0x20 for A-Z, 0 for every other byte: folded = byte ^ table[byte].
struct CaseFold {
    uint8_t bits[256];
    constexpr CaseFold() : bits() {
        for (int c = 'A'; c <= 'Z'; ++c)
            bits[c] = 0x20;
    }
};
constexpr CaseFold kCaseFold;

inline uint8_t Fold(char c) {
    const uint8_t u = static_cast<uint8_t>(c);
    return static_cast<uint8_t>(u ^ kCaseFold.bits[u]);
}

} // namespace

void* MemFill(void* p, uint8_t value, size_t n) {
    if (n != 0)
        std::memset(p, value, n);
    return p;
}

void* MemCopy(void* dst, const void* src, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (n == 0 || d == s)
        return dst;
    if (d < s || d >= s + n) {
        std::memmove(d, s, n);
        return dst;
    }
    // dst inside src: the forward copy repeats the leading bytes.
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i];
    return dst;
}

int32_t MemCompare(const void* a, const void* b, size_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return static_cast<int32_t>(x[i]) - static_cast<int32_t>(y[i]);
    return 0;
}

void MemZeroWords(void* p, size_t n) {
    if (n >= 4)
        std::memset(p, 0, n & ~size_t(3));
}

uint32_t StrLen(const char* s) { return s == nullptr ? 0 : static_cast<uint32_t>(std::strlen(s)); }

char* StrCopy(char* dst, const char* src) {
    if (dst == nullptr)
        return nullptr;
    if (src == nullptr) {
        dst[0] = 0;
        return dst;
    }
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

char* StrCopyN(char* dst, const char* src, size_t n) {
    if (dst == nullptr)
        return nullptr;
    if (src == nullptr || n == 0) {
        dst[0] = 0;
        return dst;
    }
    size_t i = 0;
    for (; i < n && src[i] != 0; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

char* StrAppend(char* dst, const char* src) {
    if (dst != nullptr && src != nullptr)
        std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
    return dst;
}

const char* StrFindChar(const char* s, char c) {
    if (s == nullptr || c == 0)
        return nullptr;
    return std::strchr(s, c);
}

const char* StrFind(const char* haystack, const char* needle) {
    if (haystack == nullptr)
        return nullptr;
    if (needle == nullptr || needle[0] == 0)
        return haystack;
    if (needle[1] == 0)
        return StrFindChar(haystack, needle[0]);
    const size_t h = std::strlen(haystack);
    const size_t n = std::strlen(needle);
    if (n > h)
        return nullptr;
    for (size_t p = 0; p <= h - n; ++p)
        if (std::memcmp(haystack + p, needle, n) == 0)
            return haystack + p;
    return nullptr;
}

int32_t StrCompare(const char* a, const char* b) {
    if (a == nullptr)
        return b != nullptr && b[0] != 0 ? 1 : 0;
    if (b == nullptr)
        return -static_cast<int32_t>(static_cast<signed char>(a[0]));
    for (size_t i = 0;; ++i) {
        const uint8_t x = static_cast<uint8_t>(a[i]);
        const uint8_t y = static_cast<uint8_t>(b[i]);
        if (x != y)
            return static_cast<int32_t>(x) - static_cast<int32_t>(y);
        if (x == 0)
            return 0;
    }
}

int32_t StrCompareNoCase(const char* a, const char* b) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (size_t i = 0;; ++i) {
        const uint8_t x = Fold(a[i]);
        const uint8_t y = Fold(b[i]);
        if (x != y || x == 0)
            return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
}

int32_t StrCompareN(const char* a, const char* b, size_t n) {
    if (n == 0)
        return 1;
    if (a == nullptr)
        return b == nullptr || b[0] == 0 ? 0 : 1;
    if (b == nullptr)
        return -static_cast<int32_t>(static_cast<signed char>(a[0]));
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = static_cast<signed char>(a[i]);
        const int32_t y = static_cast<signed char>(b[i]);
        if (x != y || x == 0)
            return x - y;
    }
    return 0;
}

int32_t StrCompareNNoCase(const char* a, const char* b, size_t n) {
    if (n == 0)
        return 1;
    if (a == nullptr)
        return b == nullptr || b[0] == 0 ? 0 : 1;
    if (b == nullptr)
        return -static_cast<int32_t>(static_cast<signed char>(a[0]));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t x = Fold(a[i]);
        const uint8_t y = Fold(b[i]);
        if (x != y || x == 0)
            return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
    return 0;
}

void* PlayerAlloc(SmallObjectHeap* heap, size_t count, size_t elementSize) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, elementSize, &bytes) || bytes > UINT32_MAX)
        return nullptr;
    return PlayerMemory::Allocate(heap, nullptr, bytes);
}

void PlayerFree(void* block) { PlayerMemory::Free(block); }

} // namespace Vesk
