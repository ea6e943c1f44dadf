#pragma once
// CRC-32 of ISO-HDLC (reflected polynomial 0xEDB88320, preset and final XOR all ones):
// class ids are the CRC of the class name, property ids of the member name, enum ids
// of "Class::Enum". The run-time forms call zlib; the constant-table forms give the
// same values without it and are usable at compile time, so that a class can state its
// id where it is declared:
//   static constexpr uint32_t kClassID = Crc32::HashStringConst("Hierarchy");

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class String;

namespace Crc32 {

using Table = std::array<uint32_t, 256>;

// Fills a 256-entry table for the reflected CRC of a polynomial given in normal form;
// 0x04C11DB7 yields the standard CRC-32 byte table.
constexpr void MakeReflectedTable(uint32_t polynomial, uint32_t* table) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (polynomial & (1u << bit))
            reversed |= 1u << (31 - bit);
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? reversed ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

namespace Detail {
constexpr Table MakeStandardTable() {
    Table t{};
    MakeReflectedTable(0x04C11DB7u, t.data());
    return t;
}
} // namespace Detail

// The standard CRC-32 byte table (0x00000000, 0x77073096, 0xEE0E612C, ...) in read-only data.
inline constexpr Table kTable = Detail::MakeStandardTable();

// Start-up step: has zlib build its tables before any other thread runs. The matching
// shutdown hook has nothing to release.
void BuildTables();
void ReleaseTables();

// zlib's crc32: the running CRC continued over length bytes; 0 for null data.
uint32_t Update(uint32_t crc, const void* data, size_t length);
// Update(0, data, length); 0 for null data.
uint32_t HashBuffer(const void* data, size_t length);
// The CRC of the bytes before the terminating zero; 0 for null and for "".
uint32_t HashString(const char* text);
// HashString of the string's text; a string without text gives 0.
uint32_t HashStringObject(const String& string);

constexpr uint32_t HashBufferWithTable(const void* data, size_t length, const uint32_t* table) {
    if (data == nullptr)
        return 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

inline uint32_t HashBufferConst(const void* data, size_t length) {
    return HashBufferWithTable(data, length, kTable.data());
}

// HashString's value from the constant table. At run time it reads four bytes at a
// time once the pointer is 4-byte aligned; a word is loaded only after its four bytes
// are known to precede the terminator, so nothing past the string is read.
constexpr uint32_t HashStringConst(const char* text) {
    if (text == nullptr)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    if (std::is_constant_evaluated()) {
        for (; *text; ++text)
            crc = kTable[(crc ^ static_cast<unsigned char>(*text)) & 0xFFu] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while ((reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
        if (*p == 0)
            return crc ^ 0xFFFFFFFFu;
        crc = kTable[(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    }
    while (p[0] && p[1] && p[2] && p[3]) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap32(word);
        crc ^= word;
        crc = kTable[crc & 0xFFu] ^ (crc >> 8);
        crc = kTable[crc & 0xFFu] ^ (crc >> 8);
        crc = kTable[crc & 0xFFu] ^ (crc >> 8);
        crc = kTable[crc & 0xFFu] ^ (crc >> 8);
        p += 4;
    }
    for (; *p; ++p)
        crc = kTable[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace Crc32
