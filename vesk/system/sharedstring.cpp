#include "vesk/system/sharedstring.h"

namespace Vesk {

int CompareWide(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const uint16_t x = static_cast<uint16_t>(*a);
        const uint16_t y = static_cast<uint16_t>(*b);
        if (x < y)
            return -1;
        if (x > y)
            return 1;
        if (x == 0)
            return 0;
    }
}

bool WideStringLess::operator()(const WideString& a, const WideString& b) const {
    const size_t n = a.Length() < b.Length() ? a.Length() : b.Length();
    for (size_t i = 0; i < n; ++i) {
        const uint16_t x = static_cast<uint16_t>(a.Data()[i]);
        const uint16_t y = static_cast<uint16_t>(b.Data()[i]);
        if (x != y)
            return x < y;
    }
    return a.Length() < b.Length();
}

bool EqualsCounted(const char16_t* units, size_t count, const char16_t* text) {
    if (text == nullptr)
        return units == nullptr || count == 0;
    if (units == nullptr)
        return text[0] == 0;
    for (size_t i = 0; i < count; ++i)
        if (text[i] == 0 || text[i] != units[i])
            return false;
    return text[count] == 0;
}

size_t BytesFromWide(char* destination, const char16_t* source, size_t limit) {
    size_t n = 0;
    if (source != nullptr) {
        while (n < limit && (source[n] & 0xFF) != 0) {
            destination[n] = static_cast<char>(source[n] & 0xFF);
            ++n;
        }
    }
    destination[n] = '\0';
    return n;
}

} // namespace Vesk
