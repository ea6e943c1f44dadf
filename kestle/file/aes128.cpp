#include "kestle/file/aes128.h"

#include <array>
#include <cstring>

namespace Kestle {
namespace {

constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b != 0) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t Rotl(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

// S-box: multiplicative inverse in GF(2^8) (x^254), then the affine map.
constexpr std::array<uint8_t, 256> MakeSBox() {
    std::array<uint8_t, 256> s{};
    for (unsigned x = 0; x < 256; ++x) {
        uint8_t inv = 1;
        uint8_t base = static_cast<uint8_t>(x);
        for (unsigned e = 254; e != 0; e >>= 1) {
            if (e & 1)
                inv = Mul(inv, base);
            base = Mul(base, base);
        }
        if (x == 0)
            inv = 0;
        s[x] = static_cast<uint8_t>(inv ^ Rotl(inv, 1) ^ Rotl(inv, 2) ^ Rotl(inv, 3) ^ Rotl(inv, 4) ^ 0x63);
    }
    return s;
}

constexpr std::array<uint8_t, 256> MakeInverse(const std::array<uint8_t, 256>& s) {
    std::array<uint8_t, 256> inv{};
    for (unsigned x = 0; x < 256; ++x)
        inv[s[x]] = static_cast<uint8_t>(x);
    return inv;
}

constexpr auto kSBox = MakeSBox();
constexpr auto kInvSBox = MakeInverse(kSBox);

void AddRoundKey(uint8_t s[16], const uint8_t* k) {
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

void SubBytes(uint8_t s[16], const std::array<uint8_t, 256>& box) {
    for (int i = 0; i < 16; ++i)
        s[i] = box[s[i]];
}

// State bytes are column-major: s[4 * column + row].
void ShiftRows(uint8_t s[16]) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[4 * c + r] = s[4 * ((c + r) & 3) + r];
    std::memcpy(s, t, 16);
}

void InvShiftRows(uint8_t s[16]) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[4 * ((c + r) & 3) + r] = s[4 * c + r];
    std::memcpy(s, t, 16);
}

void MixColumns(uint8_t s[16]) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* a = s + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = static_cast<uint8_t>(Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3);
        a[1] = static_cast<uint8_t>(a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3);
        a[2] = static_cast<uint8_t>(a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3));
        a[3] = static_cast<uint8_t>(Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2));
    }
}

void InvMixColumns(uint8_t* s, int columns) {
    for (int c = 0; c < columns; ++c) {
        uint8_t* a = s + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = static_cast<uint8_t>(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9));
        a[1] = static_cast<uint8_t>(Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13));
        a[2] = static_cast<uint8_t>(Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11));
        a[3] = static_cast<uint8_t>(Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
    }
}

} // namespace

void Aes128::ExpandEncryptKey(const uint8_t key[KeySize], Schedule& schedule) {
    uint8_t* w = schedule.bytes;
    std::memcpy(w, key, KeySize);
    uint8_t rcon = 1;
    for (uint32_t i = 4; i < 4 * (Rounds + 1); ++i) {
        uint8_t t[4];
        std::memcpy(t, w + 4 * (i - 1), 4);
        if (i % 4 == 0) {
            const uint8_t first = t[0];
            t[0] = static_cast<uint8_t>(kSBox[t[1]] ^ rcon);
            t[1] = kSBox[t[2]];
            t[2] = kSBox[t[3]];
            t[3] = kSBox[first];
            rcon = XTime(rcon);
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = static_cast<uint8_t>(w[4 * (i - 4) + j] ^ t[j]);
    }
}

void Aes128::ExpandDecryptKey(const uint8_t key[KeySize], Schedule& schedule) {
    ExpandEncryptKey(key, schedule);
    for (uint32_t round = 1; round < Rounds; ++round)
        InvMixColumns(schedule.bytes + round * BlockSize, 4);
}

void Aes128::Encrypt(const Schedule& schedule, const uint8_t in[BlockSize], uint8_t out[BlockSize]) {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    AddRoundKey(s, schedule.bytes);
    for (uint32_t round = 1; round < Rounds; ++round) {
        SubBytes(s, kSBox);
        ShiftRows(s);
        MixColumns(s);
        AddRoundKey(s, schedule.bytes + round * BlockSize);
    }
    SubBytes(s, kSBox);
    ShiftRows(s);
    AddRoundKey(s, schedule.bytes + Rounds * BlockSize);
    std::memcpy(out, s, 16);
}

void Aes128::Decrypt(const Schedule& schedule, const uint8_t in[BlockSize], uint8_t out[BlockSize]) {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    AddRoundKey(s, schedule.bytes + Rounds * BlockSize);
    for (uint32_t round = Rounds - 1; round >= 1; --round) {
        SubBytes(s, kInvSBox);
        InvShiftRows(s);
        InvMixColumns(s, 4);
        AddRoundKey(s, schedule.bytes + round * BlockSize);
    }
    SubBytes(s, kInvSBox);
    InvShiftRows(s);
    AddRoundKey(s, schedule.bytes);
    std::memcpy(out, s, 16);
}

} // namespace Kestle
