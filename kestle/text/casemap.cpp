#include "kestle/text/casemap.h"


namespace Kestle {
namespace {

constexpr bool In(unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

constexpr bool IsUpperLatin1(unsigned c) {
    return In(c, 'A', 'Z') || In(c, 0xC0, 0xCF) || In(c, 0xD1, 0xD6) || In(c, 0xD8, 0xDD);
}

constexpr bool IsLowerLatin1(unsigned c) {
    return In(c, 'a', 'z') || In(c, 0xE0, 0xEF) || In(c, 0xF1, 0xF6) || In(c, 0xF8, 0xFD);
}

constexpr std::array<uint8_t, 256> MakeLower() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = static_cast<uint8_t>(IsUpperLatin1(c) ? c + 0x20 : c);
    return t;
}

constexpr std::array<uint8_t, 256> MakeUpper() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = static_cast<uint8_t>(IsLowerLatin1(c) ? c - 0x20 : c);
    return t;
}

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned f = 0;
        if (c == '0' || c == '1')
            f |= CharClassBinary;
        if (In(c, '0', '9'))
            f |= CharClassDigit;
        if (In(c, '0', '9') || In(c, 'A', 'F') || In(c, 'a', 'f'))
            f |= CharClassHex;
        const bool upper = In(c, 'A', 'Z') || In(c, 192, 214) || In(c, 216, 221);
        const bool lower = In(c, 'a', 'z') || In(c, 224, 239) || In(c, 241, 246) ||
                           In(c, 248, 253) || c == 255;
        if (upper || lower)
            f |= CharClassLetter;
        if (In(c, 9, 13) || c == 32)
            f |= CharClassSpace;
        if (lower)
            f |= CharClassLower;
        if (upper)
            f |= CharClassUpper;
        if (In(c, 32, 126) || In(c, 145, 146) || In(c, 160, 255))
            f |= CharClassPrintable;
        t[c] = static_cast<uint8_t>(f);
    }
    return t;
}

} // namespace

// Constant-initialised: usable before any start-up code runs.
extern const std::array<uint8_t, 256> LowerCaseMap = MakeLower();
extern const std::array<uint8_t, 256> UpperCaseMap = MakeUpper();
extern const std::array<uint8_t, 256> CharClassTable = MakeClasses();

} // namespace Kestle
