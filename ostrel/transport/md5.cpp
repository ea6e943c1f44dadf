#include "ostrel/transport/md5.h"

#include "ostrel/core/log.h"
#include "platform/crypto/securebytes.h"

#include <cstring>

namespace Ostrel {

namespace {

inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void EncodeWords(uint8_t* out, const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (size_t b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
}

} // namespace

MD5::~MD5() {
    // The block may hold secret input.
    ::Platform::Crypto::Wipe(m_buffer, sizeof(m_buffer));
    ::Platform::Crypto::Wipe(m_digest, sizeof(m_digest));
}

void MD5::init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    std::memset(m_digest, 0, sizeof(m_digest));
    m_finalized = false;
}

void MD5::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(block[4 * i + 2]) << 16) | (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = F(b, c, d);
            g = i;
        } else if (i < 32) {
            f = G(b, c, d);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = H(b, c, d);
            g = (3 * i + 5) % 16;
        } else {
            f = I(b, c, d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + Rotate(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    std::memset(x, 0, sizeof(x));
}

void MD5::update(const void* data, size_t length) {
    if (m_finalized) {
        Log::Print(Log::kError, "MD5::update:  Can't update a finalized digest!");
        return;
    }
    const auto* input = static_cast<const uint8_t*>(data);
    size_t index = (m_count[0] >> 3) & 0x3F;
    const uint64_t bits = (static_cast<uint64_t>(m_count[1]) << 32 | m_count[0]) + static_cast<uint64_t>(length) * 8;
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);
    size_t i = 0;
    const size_t room = 64 - index;
    if (length >= room) {
        std::memcpy(m_buffer + index, input, room);
        Transform(m_buffer);
        for (i = room; i + 63 < length; i += 64)
            Transform(input + i);
        index = 0;
    }
    if (length > i)
        std::memcpy(m_buffer + index, input + i, length - i);
}

void MD5::finalize() {
    if (m_finalized)
        return;
    uint8_t bits[8];
    EncodeWords(bits, m_count, 2);
    const size_t index = (m_count[0] >> 3) & 0x3F;
    const size_t padding = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[64] = {0x80};
    update(kPadding, padding);
    update(bits, 8);
    EncodeWords(m_digest, m_state, 4);
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_finalized = true;
}

bool MD5::raw_digest(uint8_t* out) const {
    if (!m_finalized) {
        Log::Print(Log::kError, "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!");
        return false;
    }
    std::memcpy(out, m_digest, kDigestSize);
    return true;
}

String MD5::hex_digest() const {
    if (!m_finalized) {
        Log::Print(Log::kError, "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
        return String("");
    }
    char text[33];
    static const char kDigits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < kDigestSize; ++i) {
        text[2 * i] = kDigits[m_digest[i] >> 4];
        text[2 * i + 1] = kDigits[m_digest[i] & 0xF];
    }
    text[32] = '\0';
    return String(text);
}

} // namespace Ostrel
