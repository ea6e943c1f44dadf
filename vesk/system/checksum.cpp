#include "vesk/system/checksum.h"

#include "vesk/system/diagnostics.h"

#include <cstring>

namespace Vesk {

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

// Eight tables for slicing-by-8: table[0] is the byte table, table[k] advances k
// more zero bytes.
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

constexpr CrcTables kTables;

uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian machine
}

uint16_t Load16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

const uint32_t* StandardCrcTable() { return kTables.t[0]; }

uint32_t Crc32(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = 0xFFFFFFFFu;
    while (length >= 8) {
        const uint32_t a = Load32(p) ^ c;
        const uint32_t b = Load32(p + 4);
        c = kTables.t[7][a & 0xFF] ^ kTables.t[6][(a >> 8) & 0xFF] ^ kTables.t[5][(a >> 16) & 0xFF] ^
            kTables.t[4][a >> 24] ^ kTables.t[3][b & 0xFF] ^ kTables.t[2][(b >> 8) & 0xFF] ^
            kTables.t[1][(b >> 16) & 0xFF] ^ kTables.t[0][b >> 24];
        p += 8;
        length -= 8;
    }
    while (length--)
        c = (c >> 8) ^ kTables.t[0][(c ^ *p++) & 0xFF];
    return c ^ 0xFFFFFFFFu;
}

uint32_t Crc32WithTable(const void* data, size_t length, const uint32_t table[256]) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = 0xFFFFFFFFu;
    while (length--)
        c = (c >> 8) ^ table[(c ^ *p++) & 0xFF];
    return c ^ 0xFFFFFFFFu;
}

uint32_t Crc32Text(const char* text) { return text ? Crc32(text, std::strlen(text)) : 0; }

void MakeCrcTable(uint32_t polynomial, uint32_t table[256]) {
    uint32_t r = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (polynomial & (1u << bit))
            r |= 1u << (31 - bit);
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ r : c >> 1;
        table[i] = c;
    }
}

uint32_t JenkinsHash(const void* data, size_t length) {
    const unsigned char* k = static_cast<const unsigned char*>(data);
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0;
    auto mix = [&] {
        a -= b; a -= c; a ^= c >> 13;
        b -= c; b -= a; b ^= a << 8;
        c -= a; c -= b; c ^= b >> 13;
        a -= b; a -= c; a ^= c >> 12;
        b -= c; b -= a; b ^= a << 16;
        c -= a; c -= b; c ^= b >> 5;
        a -= b; a -= c; a ^= c >> 3;
        b -= c; b -= a; b ^= a << 10;
        c -= a; c -= b; c ^= b >> 15;
    };
    size_t len = length;
    while (len >= 12) {
        a += Load32(k);
        b += Load32(k + 4);
        c += Load32(k + 8);
        mix();
        k += 12;
        len -= 12;
    }
    c += static_cast<uint32_t>(length);
    switch (len) {
    case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
    }
    mix();
    return c;
}

uint32_t FastHash(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = static_cast<uint32_t>(length);
    const size_t rest = length & 3;
    for (size_t n = length >> 2; n > 0; --n) {
        h += Load16(p);
        const uint32_t t = (uint32_t(Load16(p + 2)) << 11) ^ h;
        h = (h << 16) ^ t;
        h += h >> 11;
        p += 4;
    }
    switch (rest) {
    case 3:
        h += Load16(p);
        h ^= h << 16;
        h ^= uint32_t(p[2]) << 18;
        h += h >> 11;
        break;
    case 2:
        h += Load16(p);
        h ^= h << 11;
        h += h >> 17;
        break;
    case 1:
        h += p[0];
        h ^= h << 10;
        h += h >> 1;
        break;
    default:
        break;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 2;
    h += h >> 15;
    h ^= h << 10;
    return h;
}

uint32_t StringHash(const char* text, uint32_t bucketCount) {
    if (bucketCount == 0) {
        VeskSystem::Assert("bucketCount != 0", "StringHash needs buckets", __FILE__, __LINE__);
        return 0;
    }
    uint32_t h = 0;
    if (text)
        for (const char* p = text; *p; ++p)
            h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h % bucketCount;
}

} // namespace Vesk
