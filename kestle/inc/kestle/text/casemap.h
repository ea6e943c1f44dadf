#pragma once
// Latin-1 case maps and the character class table. Index with the character
// converted to an unsigned byte: 0xE9 is U+00E9, never a negative index.

#include <array>
#include <cstdint>

namespace Kestle {

// 'A'-'Z' and the Latin-1 capitals 0xC0-0xCF, 0xD1-0xD6, 0xD8-0xDD to their
// small forms; everything else maps to itself.
extern const std::array<uint8_t, 256> LowerCaseMap;
// The inverse: 'a'-'z', 0xE0-0xEF, 0xF1-0xF6, 0xF8-0xFD to their capitals.
extern const std::array<uint8_t, 256> UpperCaseMap;

// One flag per bit of CharClassTable.
enum CharClass : uint8_t {
    CharClassBinary = 0x01,    // '0' and '1'
    CharClassDigit = 0x02,     // '0'-'9'
    CharClassHex = 0x04,       // '0'-'9', 'A'-'F', 'a'-'f'
    CharClassLetter = 0x08,    // ASCII and Latin-1 letters
    CharClassSpace = 0x10,     // 9-13 and 32
    CharClassLower = 0x20,
    CharClassUpper = 0x40,
    CharClassPrintable = 0x80, // 32-126, 145-146, 160-255
};

extern const std::array<uint8_t, 256> CharClassTable;

} // namespace Kestle
