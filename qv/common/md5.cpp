#include "qv/common/md5.h"

#include <cstdio>
#include <cstring>

#include "platform/file/diskops.h"
#include "qv/common/bitrotate.h"

namespace qv::common {

namespace {

inline uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void MD5::Reset()
{
    myBitCount[0] = myBitCount[1] = 0;
    myState[0] = 0x67452301;
    myState[1] = 0xefcdab89;
    myState[2] = 0x98badcfe;
    myState[3] = 0x10325476;
    myFinished = false;
}

void MD5::Transform(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Load32(block + 4 * i);
    uint32_t a = myState[0], b = myState[1], c = myState[2], d = myState[3];
#define QV_MD5_STEP(f, w, x0, y, z, data, s) w = Rotate(w + f(x0, y, z) + (data), s) + x0
#define QV_F(x0, y, z) ((z) ^ ((x0) & ((y) ^ (z))))
#define QV_G(x0, y, z) ((y) ^ ((z) & ((x0) ^ (y))))
#define QV_H(x0, y, z) ((x0) ^ (y) ^ (z))
#define QV_I(x0, y, z) ((y) ^ ((x0) | ~(z)))
    QV_MD5_STEP(QV_F, a, b, c, d, x[0] + 0xd76aa478, 7);
    QV_MD5_STEP(QV_F, d, a, b, c, x[1] + 0xe8c7b756, 12);
    QV_MD5_STEP(QV_F, c, d, a, b, x[2] + 0x242070db, 17);
    QV_MD5_STEP(QV_F, b, c, d, a, x[3] + 0xc1bdceee, 22);
    QV_MD5_STEP(QV_F, a, b, c, d, x[4] + 0xf57c0faf, 7);
    QV_MD5_STEP(QV_F, d, a, b, c, x[5] + 0x4787c62a, 12);
    QV_MD5_STEP(QV_F, c, d, a, b, x[6] + 0xa8304613, 17);
    QV_MD5_STEP(QV_F, b, c, d, a, x[7] + 0xfd469501, 22);
    QV_MD5_STEP(QV_F, a, b, c, d, x[8] + 0x698098d8, 7);
    QV_MD5_STEP(QV_F, d, a, b, c, x[9] + 0x8b44f7af, 12);
    QV_MD5_STEP(QV_F, c, d, a, b, x[10] + 0xffff5bb1, 17);
    QV_MD5_STEP(QV_F, b, c, d, a, x[11] + 0x895cd7be, 22);
    QV_MD5_STEP(QV_F, a, b, c, d, x[12] + 0x6b901122, 7);
    QV_MD5_STEP(QV_F, d, a, b, c, x[13] + 0xfd987193, 12);
    QV_MD5_STEP(QV_F, c, d, a, b, x[14] + 0xa679438e, 17);
    QV_MD5_STEP(QV_F, b, c, d, a, x[15] + 0x49b40821, 22);

    QV_MD5_STEP(QV_G, a, b, c, d, x[1] + 0xf61e2562, 5);
    QV_MD5_STEP(QV_G, d, a, b, c, x[6] + 0xc040b340, 9);
    QV_MD5_STEP(QV_G, c, d, a, b, x[11] + 0x265e5a51, 14);
    QV_MD5_STEP(QV_G, b, c, d, a, x[0] + 0xe9b6c7aa, 20);
    QV_MD5_STEP(QV_G, a, b, c, d, x[5] + 0xd62f105d, 5);
    QV_MD5_STEP(QV_G, d, a, b, c, x[10] + 0x02441453, 9);
    QV_MD5_STEP(QV_G, c, d, a, b, x[15] + 0xd8a1e681, 14);
    QV_MD5_STEP(QV_G, b, c, d, a, x[4] + 0xe7d3fbc8, 20);
    QV_MD5_STEP(QV_G, a, b, c, d, x[9] + 0x21e1cde6, 5);
    QV_MD5_STEP(QV_G, d, a, b, c, x[14] + 0xc33707d6, 9);
    QV_MD5_STEP(QV_G, c, d, a, b, x[3] + 0xf4d50d87, 14);
    QV_MD5_STEP(QV_G, b, c, d, a, x[8] + 0x455a14ed, 20);
    QV_MD5_STEP(QV_G, a, b, c, d, x[13] + 0xa9e3e905, 5);
    QV_MD5_STEP(QV_G, d, a, b, c, x[2] + 0xfcefa3f8, 9);
    QV_MD5_STEP(QV_G, c, d, a, b, x[7] + 0x676f02d9, 14);
    QV_MD5_STEP(QV_G, b, c, d, a, x[12] + 0x8d2a4c8a, 20);

    QV_MD5_STEP(QV_H, a, b, c, d, x[5] + 0xfffa3942, 4);
    QV_MD5_STEP(QV_H, d, a, b, c, x[8] + 0x8771f681, 11);
    QV_MD5_STEP(QV_H, c, d, a, b, x[11] + 0x6d9d6122, 16);
    QV_MD5_STEP(QV_H, b, c, d, a, x[14] + 0xfde5380c, 23);
    QV_MD5_STEP(QV_H, a, b, c, d, x[1] + 0xa4beea44, 4);
    QV_MD5_STEP(QV_H, d, a, b, c, x[4] + 0x4bdecfa9, 11);
    QV_MD5_STEP(QV_H, c, d, a, b, x[7] + 0xf6bb4b60, 16);
    QV_MD5_STEP(QV_H, b, c, d, a, x[10] + 0xbebfbc70, 23);
    QV_MD5_STEP(QV_H, a, b, c, d, x[13] + 0x289b7ec6, 4);
    QV_MD5_STEP(QV_H, d, a, b, c, x[0] + 0xeaa127fa, 11);
    QV_MD5_STEP(QV_H, c, d, a, b, x[3] + 0xd4ef3085, 16);
    QV_MD5_STEP(QV_H, b, c, d, a, x[6] + 0x04881d05, 23);
    QV_MD5_STEP(QV_H, a, b, c, d, x[9] + 0xd9d4d039, 4);
    QV_MD5_STEP(QV_H, d, a, b, c, x[12] + 0xe6db99e5, 11);
    QV_MD5_STEP(QV_H, c, d, a, b, x[15] + 0x1fa27cf8, 16);
    QV_MD5_STEP(QV_H, b, c, d, a, x[2] + 0xc4ac5665, 23);

    QV_MD5_STEP(QV_I, a, b, c, d, x[0] + 0xf4292244, 6);
    QV_MD5_STEP(QV_I, d, a, b, c, x[7] + 0x432aff97, 10);
    QV_MD5_STEP(QV_I, c, d, a, b, x[14] + 0xab9423a7, 15);
    QV_MD5_STEP(QV_I, b, c, d, a, x[5] + 0xfc93a039, 21);
    QV_MD5_STEP(QV_I, a, b, c, d, x[12] + 0x655b59c3, 6);
    QV_MD5_STEP(QV_I, d, a, b, c, x[3] + 0x8f0ccc92, 10);
    QV_MD5_STEP(QV_I, c, d, a, b, x[10] + 0xffeff47d, 15);
    QV_MD5_STEP(QV_I, b, c, d, a, x[1] + 0x85845dd1, 21);
    QV_MD5_STEP(QV_I, a, b, c, d, x[8] + 0x6fa87e4f, 6);
    QV_MD5_STEP(QV_I, d, a, b, c, x[15] + 0xfe2ce6e0, 10);
    QV_MD5_STEP(QV_I, c, d, a, b, x[6] + 0xa3014314, 15);
    QV_MD5_STEP(QV_I, b, c, d, a, x[13] + 0x4e0811a1, 21);
    QV_MD5_STEP(QV_I, a, b, c, d, x[4] + 0xf7537e82, 6);
    QV_MD5_STEP(QV_I, d, a, b, c, x[11] + 0xbd3af235, 10);
    QV_MD5_STEP(QV_I, c, d, a, b, x[2] + 0x2ad7d2bb, 15);
    QV_MD5_STEP(QV_I, b, c, d, a, x[9] + 0xeb86d391, 21);
#undef QV_MD5_STEP
#undef QV_F
#undef QV_G
#undef QV_H
#undef QV_I
    myState[0] += a;
    myState[1] += b;
    myState[2] += c;
    myState[3] += d;
}

void MD5::Update(const void* bytes, size_t count)
{
    if (count == 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    size_t used = (myBitCount[0] >> 3) & 63;
    uint64_t bits = (uint64_t(myBitCount[1]) << 32 | myBitCount[0]) + (uint64_t(count) << 3);
    myBitCount[0] = static_cast<uint32_t>(bits);
    myBitCount[1] = static_cast<uint32_t>(bits >> 32);
    if (used) {
        size_t room = 64 - used;
        if (count < room) {
            memcpy(myBlock + used, in, count);
            return;
        }
        memcpy(myBlock + used, in, room);
        Transform(myBlock);
        in += room;
        count -= room;
    }
    for (; count >= 64; in += 64, count -= 64)
        Transform(in);
    memcpy(myBlock, in, count);
}

void MD5::Final(uint8_t (&digest)[kDigestSize])
{
    if (!myFinished) {
        uint8_t length[8];
        for (int i = 0; i < 4; ++i) {
            length[i] = static_cast<uint8_t>(myBitCount[0] >> (8 * i));
            length[4 + i] = static_cast<uint8_t>(myBitCount[1] >> (8 * i));
        }
        size_t used = (myBitCount[0] >> 3) & 63;
        static const uint8_t kPadding[64] = {0x80};
        Update(kPadding, used < 56 ? 56 - used : 120 - used);
        Update(length, 8);
        myFinished = true;
    }
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<uint8_t>(myState[i] >> (8 * k));
    }
}

void MD5::HexDigest(char (&text)[kHexSize])
{
    uint8_t digest[kDigestSize];
    Final(digest);
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kDigestSize; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 15];
    }
    text[32] = 0;
}

bool MD5::HashFile(const char* path)
{
    Reset();
    if (!path)
        return false;
    Platform::DiskOps::Handle file = Platform::DiskOps::Open(path, Platform::DiskOps::kAccessRead,
                                                             Platform::DiskOps::kOpenExisting,
                                                             Platform::DiskOps::kHintSequential);
    if (file == Platform::DiskOps::kInvalidHandle)
        return false;
    // Heap, not stack: callers may run on small worker stacks.
    uint8_t* piece = new uint8_t[kFilePieceSize];
    bool ok = true;
    for (;;) {
        int64_t got = Platform::DiskOps::Read(file, piece, kFilePieceSize);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        Update(piece, static_cast<size_t>(got));
    }
    delete[] piece;
    Platform::DiskOps::Close(file);
    return ok;
}

} // namespace qv::common
