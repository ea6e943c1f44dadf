#include "system/math/stringhash.h"

#include <cstring>

namespace StringHash {

namespace {

uint32_t Get16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

} // namespace

uint32_t SuperFast(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t hash = static_cast<uint32_t>(length);
    for (size_t groups = length >> 2; groups > 0; --groups, p += 4) {
        hash += Get16(p);
        hash = (hash << 16) ^ (Get16(p + 2) << 11) ^ hash;
        hash += hash >> 11;
    }
    switch (length & 3) {
    case 3:
        hash += Get16(p);
        hash ^= hash << 16;
        hash ^= static_cast<uint32_t>(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += p[0];
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

uint32_t SuperFastString(const char* text) { return text ? SuperFast(text, std::strlen(text)) : SuperFast(nullptr, 0); }

uint32_t Lookup2(const void* data, size_t length) {
    const unsigned char* k = static_cast<const unsigned char*>(data);
    uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0;
    size_t left = length;
    for (; left >= 12; left -= 12, k += 12) {
        a += Get32(k);
        b += Get32(k + 4);
        c += Get32(k + 8);
        Mix(a, b, c);
    }
    c += static_cast<uint32_t>(length);
    // The lowest byte of c holds the length; the tail fills the rest.
    switch (left) {
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

} // namespace StringHash
