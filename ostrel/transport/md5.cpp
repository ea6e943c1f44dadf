#include "ostrel/transport/md5.h"

#include "ostrel/core/file.h"
#include "ostrel/core/log.h"
#include "platform/crypto/securebytes.h"

#include <cstring>

namespace Ostrel {

namespace {

inline uint32_t Md5Load(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t Md5Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One round step of RFC 1321; the word is read straight from the block, so no copy of
// the (possibly secret) input is left on the stack.
#define MD5_STEP(f, a, b, c, d, k, s, t)                                                                              \
    a += f(b, c, d) + Md5Load(block + 4 * (k)) + (t);                                                                \
    a = Md5Rotate(a, s) + b;
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void Md5Blocks(uint32_t* state, const uint8_t* block, size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count != 0; --count, block += 64) {
        const uint32_t aa = a, bb = b, cc = c, dd = d;
        MD5_STEP(MD5_F, a, b, c, d, 0, 7, 0xd76aa478) MD5_STEP(MD5_F, d, a, b, c, 1, 12, 0xe8c7b756)
        MD5_STEP(MD5_F, c, d, a, b, 2, 17, 0x242070db) MD5_STEP(MD5_F, b, c, d, a, 3, 22, 0xc1bdceee)
        MD5_STEP(MD5_F, a, b, c, d, 4, 7, 0xf57c0faf) MD5_STEP(MD5_F, d, a, b, c, 5, 12, 0x4787c62a)
        MD5_STEP(MD5_F, c, d, a, b, 6, 17, 0xa8304613) MD5_STEP(MD5_F, b, c, d, a, 7, 22, 0xfd469501)
        MD5_STEP(MD5_F, a, b, c, d, 8, 7, 0x698098d8) MD5_STEP(MD5_F, d, a, b, c, 9, 12, 0x8b44f7af)
        MD5_STEP(MD5_F, c, d, a, b, 10, 17, 0xffff5bb1) MD5_STEP(MD5_F, b, c, d, a, 11, 22, 0x895cd7be)
        MD5_STEP(MD5_F, a, b, c, d, 12, 7, 0x6b901122) MD5_STEP(MD5_F, d, a, b, c, 13, 12, 0xfd987193)
        MD5_STEP(MD5_F, c, d, a, b, 14, 17, 0xa679438e) MD5_STEP(MD5_F, b, c, d, a, 15, 22, 0x49b40821)

        MD5_STEP(MD5_G, a, b, c, d, 1, 5, 0xf61e2562) MD5_STEP(MD5_G, d, a, b, c, 6, 9, 0xc040b340)
        MD5_STEP(MD5_G, c, d, a, b, 11, 14, 0x265e5a51) MD5_STEP(MD5_G, b, c, d, a, 0, 20, 0xe9b6c7aa)
        MD5_STEP(MD5_G, a, b, c, d, 5, 5, 0xd62f105d) MD5_STEP(MD5_G, d, a, b, c, 10, 9, 0x02441453)
        MD5_STEP(MD5_G, c, d, a, b, 15, 14, 0xd8a1e681) MD5_STEP(MD5_G, b, c, d, a, 4, 20, 0xe7d3fbc8)
        MD5_STEP(MD5_G, a, b, c, d, 9, 5, 0x21e1cde6) MD5_STEP(MD5_G, d, a, b, c, 14, 9, 0xc33707d6)
        MD5_STEP(MD5_G, c, d, a, b, 3, 14, 0xf4d50d87) MD5_STEP(MD5_G, b, c, d, a, 8, 20, 0x455a14ed)
        MD5_STEP(MD5_G, a, b, c, d, 13, 5, 0xa9e3e905) MD5_STEP(MD5_G, d, a, b, c, 2, 9, 0xfcefa3f8)
        MD5_STEP(MD5_G, c, d, a, b, 7, 14, 0x676f02d9) MD5_STEP(MD5_G, b, c, d, a, 12, 20, 0x8d2a4c8a)

        MD5_STEP(MD5_H, a, b, c, d, 5, 4, 0xfffa3942) MD5_STEP(MD5_H, d, a, b, c, 8, 11, 0x8771f681)
        MD5_STEP(MD5_H, c, d, a, b, 11, 16, 0x6d9d6122) MD5_STEP(MD5_H, b, c, d, a, 14, 23, 0xfde5380c)
        MD5_STEP(MD5_H, a, b, c, d, 1, 4, 0xa4beea44) MD5_STEP(MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9)
        MD5_STEP(MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60) MD5_STEP(MD5_H, b, c, d, a, 10, 23, 0xbebfbc70)
        MD5_STEP(MD5_H, a, b, c, d, 13, 4, 0x289b7ec6) MD5_STEP(MD5_H, d, a, b, c, 0, 11, 0xeaa127fa)
        MD5_STEP(MD5_H, c, d, a, b, 3, 16, 0xd4ef3085) MD5_STEP(MD5_H, b, c, d, a, 6, 23, 0x04881d05)
        MD5_STEP(MD5_H, a, b, c, d, 9, 4, 0xd9d4d039) MD5_STEP(MD5_H, d, a, b, c, 12, 11, 0xe6db99e5)
        MD5_STEP(MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8) MD5_STEP(MD5_H, b, c, d, a, 2, 23, 0xc4ac5665)

        MD5_STEP(MD5_I, a, b, c, d, 0, 6, 0xf4292244) MD5_STEP(MD5_I, d, a, b, c, 7, 10, 0x432aff97)
        MD5_STEP(MD5_I, c, d, a, b, 14, 15, 0xab9423a7) MD5_STEP(MD5_I, b, c, d, a, 5, 21, 0xfc93a039)
        MD5_STEP(MD5_I, a, b, c, d, 12, 6, 0x655b59c3) MD5_STEP(MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92)
        MD5_STEP(MD5_I, c, d, a, b, 10, 15, 0xffeff47d) MD5_STEP(MD5_I, b, c, d, a, 1, 21, 0x85845dd1)
        MD5_STEP(MD5_I, a, b, c, d, 8, 6, 0x6fa87e4f) MD5_STEP(MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0)
        MD5_STEP(MD5_I, c, d, a, b, 6, 15, 0xa3014314) MD5_STEP(MD5_I, b, c, d, a, 13, 21, 0x4e0811a1)
        MD5_STEP(MD5_I, a, b, c, d, 4, 6, 0xf7537e82) MD5_STEP(MD5_I, d, a, b, c, 11, 10, 0xbd3af235)
        MD5_STEP(MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bb) MD5_STEP(MD5_I, b, c, d, a, 9, 21, 0xeb86d391)

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void Md5EncodeWords(uint8_t* out, const uint32_t* words, size_t count) {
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

void MD5::Transform(const uint8_t* block) { Md5Blocks(m_state, block, 1); }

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
        i = room;
        const size_t blocks = (length - i) / 64;
        Md5Blocks(m_state, input + i, blocks);
        i += blocks * 64;
        index = 0;
    }
    if (length > i)
        std::memcpy(m_buffer + index, input + i, length - i);
}

void MD5::update(File& file) {
    uint8_t chunk[kFileChunk];
    for (;;) {
        const uint32_t got = file.Read(chunk, sizeof(chunk));
        if (got == 0)
            break;
        update(chunk, got);
    }
    ::Platform::Crypto::Wipe(chunk, sizeof(chunk));
    file.Close();
}

MD5::MD5(File& file) {
    init();
    update(file);
    finalize();
}

void MD5::finalize() {
    if (m_finalized)
        return;
    uint8_t bits[8];
    Md5EncodeWords(bits, m_count, 2);
    const size_t index = (m_count[0] >> 3) & 0x3F;
    const size_t padding = index < 56 ? 56 - index : 120 - index;
    static const uint8_t kPadding[64] = {0x80};
    update(kPadding, padding);
    update(bits, 8);
    Md5EncodeWords(m_digest, m_state, 4);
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
