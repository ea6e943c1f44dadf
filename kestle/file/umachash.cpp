#include "kestle/file/umachash.h"

#include "kestle/file/umackdf.h"
#include "kestle/memory/memalloc.h"

#include <atomic>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestle {
namespace {

using u128 = unsigned __int128;

std::atomic<bool> g_useSse2{false};

constexpr uint64_t kP36 = (uint64_t{1} << 36) - 5;
constexpr uint64_t kP64 = ~uint64_t{0} - 58;                 // 2^64 - 59
constexpr uint64_t kMaxWord64 = 0xFFFFFFFF00000000ull;         // 2^64 - 2^32
constexpr u128 kP128 = ~u128{0} - 158;                         // 2^128 - 159
constexpr u128 kMaxWord128 = ~u128{0} << 96;                   // 2^128 - 2^96
constexpr uint64_t kPolyMask = 0x01FFFFFF01FFFFFFull;
constexpr uint32_t kPoly64Chunks = 1u << 14;                   // beyond this POLY-128 takes over

uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint32_t LoadBE32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint64_t LoadBE64(const uint8_t* p) { return uint64_t{LoadBE32(p)} << 32 | LoadBE32(p + 4); }
void StoreBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Key material must not linger on the stack.
void Wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n-- != 0)
        *b++ = 0;
}

// Fills n bytes for a derivation index. The program form starts from a block
// whose words all hold UMacKdfWord(index) and chains: each block is encrypted
// in place and its last byte replaced by the next counter. The standard form
// encrypts index || counter as two big-endian 64-bit numbers.
void DeriveBytes(const Aes128::Schedule& schedule, UMacHash::KeyDerivation derivation, uint32_t index,
                 uint8_t* out, uint32_t n) {
    uint8_t block[16] = {};
    if (derivation == UMacHash::KeyDerivation::Program) {
        const uint32_t w = UMacKdfWord(index);
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                block[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
    } else {
        block[7] = static_cast<uint8_t>(index);
    }
    block[15] = 1;
    uint32_t counter = 1;
    while (n != 0) {
        uint8_t encrypted[16];
        Aes128::Encrypt(schedule, block, encrypted);
        const uint32_t take = n < 16 ? n : 16;
        std::memcpy(out, encrypted, take);
        out += take;
        n -= take;
        ++counter;
        if (derivation == UMacHash::KeyDerivation::Program)
            std::memcpy(block, encrypted, 16);
        block[15] = static_cast<uint8_t>(counter);
        Wipe(encrypted, sizeof encrypted);
    }
    Wipe(block, sizeof block);
}

// NH of whole 32-byte groups for one stream; key words in host order.
uint64_t NhPortable(const uint8_t* d, uint32_t groups, const uint32_t* k) {
    uint64_t y = 0;
    for (uint32_t g = 0; g < groups; ++g, d += 32, k += 8) {
        uint32_t m[8];
        for (int j = 0; j < 8; ++j)
            m[j] = LoadLE32(d + 4 * j);
        for (int j = 0; j < 4; ++j)
            y += uint64_t{static_cast<uint32_t>(m[j] + k[j])} * static_cast<uint32_t>(m[j + 4] + k[j + 4]);
    }
    return y;
}

#if defined(__SSE2__)
// Both streams at once: stream 2's key starts four words later.
void NhSse2(const uint8_t* d, uint32_t groups, const uint32_t* k, uint64_t acc[2]) {
    __m128i a0 = _mm_setzero_si128();
    __m128i a1 = _mm_setzero_si128();
    for (uint32_t g = 0; g < groups; ++g, d += 32, k += 8) {
        const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16));
        const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
        const __m128i k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4));
        const __m128i k2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 8));
        __m128i x = _mm_add_epi32(m0, k0);
        __m128i y = _mm_add_epi32(m1, k1);
        a0 = _mm_add_epi64(a0, _mm_mul_epu32(x, y));
        a0 = _mm_add_epi64(a0, _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32)));
        x = _mm_add_epi32(m0, k1);
        y = _mm_add_epi32(m1, k2);
        a1 = _mm_add_epi64(a1, _mm_mul_epu32(x, y));
        a1 = _mm_add_epi64(a1, _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32)));
    }
    alignas(16) uint64_t t0[2];
    alignas(16) uint64_t t1[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(t0), a0);
    _mm_store_si128(reinterpret_cast<__m128i*>(t1), a1);
    acc[0] += t0[0] + t0[1];
    acc[1] += t1[0] + t1[1];
}
#endif

// (k * y + m) mod 2^64 - 59, with y and m below 2^64.
uint64_t MulAddP64(uint64_t k, uint64_t y, uint64_t m) {
    u128 t = static_cast<u128>(k) * y + m;
    while ((t >> 64) != 0)
        t = (t >> 64) * 59 + static_cast<uint64_t>(t);
    uint64_t r = static_cast<uint64_t>(t);
    if (r >= kP64)
        r -= kP64;
    return r;
}

uint64_t Poly64(uint64_t y, uint64_t k, uint64_t m) {
    if (m >= kMaxWord64) {
        y = MulAddP64(k, y, kP64 - 1);
        m -= 59;
    }
    return MulAddP64(k, y, m);
}

// a + b mod 2^128 - 159, both below 2^128.
u128 AddP128(u128 a, u128 b) {
    u128 s = a + b;
    if (s < a)
        s += 159; // 2^128 = 159 (mod p)
    if (s >= kP128)
        s -= kP128;
    return s;
}

// (k * y) mod 2^128 - 159 through 64-bit limbs.
u128 MulP128(u128 k, u128 y) {
    const uint64_t k0 = static_cast<uint64_t>(k), k1 = static_cast<uint64_t>(k >> 64);
    const uint64_t y0 = static_cast<uint64_t>(y), y1 = static_cast<uint64_t>(y >> 64);
    const u128 p00 = static_cast<u128>(k0) * y0;
    const u128 p01 = static_cast<u128>(k0) * y1;
    const u128 p10 = static_cast<u128>(k1) * y0;
    const u128 p11 = static_cast<u128>(k1) * y1;
    const u128 mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    u128 lo = (mid << 64) | static_cast<uint64_t>(p00);
    u128 hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    // Fold hi * 2^128 = hi * 159 into lo until nothing is left above 2^128.
    while (hi != 0) {
        const u128 h0 = static_cast<u128>(static_cast<uint64_t>(hi)) * 159;
        const u128 h1 = (hi >> 64) * 159;
        u128 nlo = h1 << 64;
        u128 nhi = h1 >> 64;
        nlo += h0;
        if (nlo < h0)
            ++nhi;
        nlo += lo;
        if (nlo < lo)
            ++nhi;
        lo = nlo;
        hi = nhi;
    }
    if (lo >= kP128)
        lo -= kP128;
    return lo;
}

u128 Poly128(u128 y, u128 k, u128 m) {
    if (m >= kMaxWord128) {
        y = AddP128(MulP128(k, y), kP128 - 1);
        m -= 159;
    }
    return AddP128(MulP128(k, y), m);
}

u128 Make128(const uint64_t v[2]) { return static_cast<u128>(v[0]) << 64 | v[1]; }

// The block's start is kept one byte before the aligned object: the distance
// back (1-16) is what Destroy frees by.
template <typename T>
T* CreateAligned(const uint8_t* key, UMacHash::KeyDerivation derivation) {
    auto* block = static_cast<uint8_t*>(System::Memory::AllocateBlock(sizeof(T) + 16));
    if (block == nullptr)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + 16) & ~uintptr_t{15};
    auto* object = reinterpret_cast<uint8_t*>(aligned);
    object[-1] = static_cast<uint8_t>(aligned - start);
    return new (object) T(key, derivation);
}

template <typename T>
void DestroyAligned(T* object) {
    if (object == nullptr)
        return;
    object->~T();
    auto* bytes = reinterpret_cast<uint8_t*>(object);
    System::Memory::FreeBlock(bytes - bytes[-1]);
}

} // namespace

UMacHash* UMacHash::Create(const uint8_t key[KeySize], KeyDerivation derivation) {
    return CreateAligned<UMacHash>(key, derivation);
}

void UMacHash::Destroy(UMacHash* context) { DestroyAligned(context); }

UMac* UMac::Create(const uint8_t key[UMacHash::KeySize], UMacHash::KeyDerivation derivation) {
    return CreateAligned<UMac>(key, derivation);
}

void UMac::Destroy(UMac* context) { DestroyAligned(context); }

void UMacHash::Detect() {
#if defined(__SSE2__)
    __builtin_cpu_init();
    g_useSse2.store(__builtin_cpu_supports("sse2") != 0, std::memory_order_relaxed);
#else
    g_useSse2.store(false, std::memory_order_relaxed);
#endif
}

void UMacHash::SetSse2(bool enabled) {
#if defined(__SSE2__)
    g_useSse2.store(enabled, std::memory_order_relaxed);
#else
    (void)enabled;
#endif
}

bool UMacHash::UsesSse2() { return g_useSse2.load(std::memory_order_relaxed); }

UMacHash::UMacHash(const uint8_t key[KeySize], KeyDerivation derivation) {
    DeriveKeys(key, derivation);
    Reset();
}

UMacHash::~UMacHash() { Wipe(this, sizeof *this); }

void UMacHash::DeriveKeys(const uint8_t key[KeySize], KeyDerivation derivation) {
    Aes128::Schedule schedule;
    Aes128::ExpandEncryptKey(key, schedule);

    uint8_t nh[BlockSize + 16];
    DeriveBytes(schedule, derivation, 1, nh, sizeof nh);
    for (uint32_t i = 0; i < (BlockSize + 16) / 4; ++i)
        m_nhKey[i] = LoadBE32(nh + 4 * i);

    // 160 bytes as the peer derives them; each stream uses 24 (POLY) or 64 (L3).
    uint8_t buf[160];
    DeriveBytes(schedule, derivation, 2, buf, sizeof buf);
    for (int s = 0; s < 2; ++s) {
        m_polyKey64[s] = LoadBE64(buf + 24 * s) & kPolyMask;
        m_polyKey128[s][0] = LoadBE64(buf + 24 * s + 8) & kPolyMask;
        m_polyKey128[s][1] = LoadBE64(buf + 24 * s + 16) & kPolyMask;
    }
    DeriveBytes(schedule, derivation, 3, buf, sizeof buf);
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 8; ++j)
            m_l3Key[s][j] = LoadBE64(buf + 64 * s + 8 * j) % kP36;
    uint8_t trans[8];
    DeriveBytes(schedule, derivation, 4, trans, sizeof trans);
    m_l3Trans[0] = LoadBE32(trans);
    m_l3Trans[1] = LoadBE32(trans + 4);

    Wipe(nh, sizeof nh);
    Wipe(buf, sizeof buf);
    Wipe(trans, sizeof trans);
    Wipe(&schedule, sizeof schedule);
}

void UMacHash::Reset() {
    m_pending = 0;
    m_hashed = 0;
    m_nh[0] = m_nh[1] = 0;
    for (int s = 0; s < 2; ++s) {
        m_poly64[s] = 1;
        m_poly128[s][0] = 0;
        m_poly128[s][1] = 1;
        m_halfWord[s] = 0;
    }
    m_chunks = 0;
    m_halfPending = false;
    m_length = 0;
}

void UMacHash::HashGroups(const uint8_t* data, uint32_t groups) {
    const uint32_t* key = m_nhKey + m_hashed / 4;
#if defined(__SSE2__)
    if (UsesSse2()) {
        NhSse2(data, groups, key, m_nh);
        m_hashed += groups * GroupSize;
        return;
    }
#endif
    m_nh[0] += NhPortable(data, groups, key);
    m_nh[1] += NhPortable(data, groups, key + 4);
    m_hashed += groups * GroupSize;
}

void UMacHash::PolyStep(const uint64_t nh[2]) {
    for (int s = 0; s < 2; ++s) {
        if (m_chunks < kPoly64Chunks) {
            m_poly64[s] = Poly64(m_poly64[s], m_polyKey64[s], nh[s]);
            continue;
        }
        const u128 k = Make128(m_polyKey128[s]);
        u128 y = Make128(m_poly128[s]);
        if (m_chunks == kPoly64Chunks) // the POLY-64 result opens the POLY-128 input
            y = Poly128(y, k, m_poly64[s]);
        if (!m_halfPending) {
            m_halfWord[s] = nh[s];
        } else {
            y = Poly128(y, k, static_cast<u128>(m_halfWord[s]) << 64 | nh[s]);
        }
        m_poly128[s][0] = static_cast<uint64_t>(y >> 64);
        m_poly128[s][1] = static_cast<uint64_t>(y);
    }
    if (m_chunks >= kPoly64Chunks)
        m_halfPending = !m_halfPending;
    ++m_chunks;
}

void UMacHash::CloseChunk(uint32_t chunkBytes) {
    const uint64_t nh[2] = {m_nh[0] + uint64_t{chunkBytes} * 8, m_nh[1] + uint64_t{chunkBytes} * 8};
    PolyStep(nh);
    m_nh[0] = m_nh[1] = 0;
    m_hashed = 0;
}

void UMacHash::Update(const void* data, uint32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length != 0) {
        // A full chunk is closed only once more data follows: a message of at
        // most one chunk skips POLY.
        if (m_hashed == BlockSize)
            CloseChunk(BlockSize);
        const uint32_t room = BlockSize - m_hashed - m_pending;
        const uint32_t take = length < room ? length : room;
        const uint8_t* q = p;
        uint32_t left = take;
        if (m_pending != 0) {
            const uint32_t k = left < GroupSize - m_pending ? left : GroupSize - m_pending;
            std::memcpy(m_group + m_pending, q, k);
            m_pending += k;
            q += k;
            left -= k;
            if (m_pending == GroupSize) {
                m_pending = 0;
                HashGroups(m_group, 1);
            }
        }
        if (left >= GroupSize) {
            const uint32_t groups = left / GroupSize;
            HashGroups(q, groups);
            q += groups * GroupSize;
            left -= groups * GroupSize;
        }
        if (left != 0) {
            std::memcpy(m_group, q, left);
            m_pending = left;
        }
        p += take;
        length -= take;
        m_length += take;
    }
}

void UMacHash::FinalWords(uint32_t words[2]) {
    const uint32_t chunkBytes = m_hashed + m_pending;
    if (m_pending != 0 || m_hashed == 0) {
        // The last group is zero-padded; an empty message hashes one zero group.
        std::memset(m_group + m_pending, 0, GroupSize - m_pending);
        m_pending = 0;
        HashGroups(m_group, 1);
    }
    const uint64_t nh[2] = {m_nh[0] + uint64_t{chunkBytes} * 8, m_nh[1] + uint64_t{chunkBytes} * 8};

    u128 l2[2];
    if (m_length <= BlockSize) {
        l2[0] = nh[0];
        l2[1] = nh[1];
    } else {
        PolyStep(nh);
        if (m_chunks > kPoly64Chunks) {
            // POLY-128 input ends with a 0x80 byte and zeros to a whole word.
            for (int s = 0; s < 2; ++s) {
                const u128 k = Make128(m_polyKey128[s]);
                const u128 y = Make128(m_poly128[s]);
                const u128 last = m_halfPending ? (static_cast<u128>(m_halfWord[s]) << 64 | (u128{0x80} << 56))
                                                : u128{0x80} << 120;
                l2[s] = Poly128(y, k, last);
            }
        } else {
            l2[0] = m_poly64[0];
            l2[1] = m_poly64[1];
        }
    }
    for (int s = 0; s < 2; ++s) {
        // L3: eight 16-bit pieces of the 16-byte value against the key words.
        uint64_t y = 0;
        for (int j = 0; j < 8; ++j) {
            const uint64_t piece = static_cast<uint64_t>(l2[s] >> (16 * (7 - j))) & 0xFFFF;
            y += piece * m_l3Key[s][j];
        }
        y %= kP36;
        words[s] = static_cast<uint32_t>(y) ^ m_l3Trans[s];
    }
    Reset();
}

void UMacHash::Final(uint32_t out[2]) {
    uint32_t words[2];
    FinalWords(words);
    uint8_t tag[8];
    StoreBE32(tag, words[0]);
    StoreBE32(tag + 4, words[1]);
    std::memcpy(out, tag, sizeof tag);
}

UMac::UMac(const uint8_t key[UMacHash::KeySize], UMacHash::KeyDerivation derivation) : m_hash(key, derivation) {
    Aes128::Schedule schedule;
    Aes128::ExpandEncryptKey(key, schedule);
    uint8_t padKey[16];
    DeriveBytes(schedule, derivation, 0, padKey, sizeof padKey);
    Aes128::ExpandEncryptKey(padKey, m_padSchedule);
    Wipe(padKey, sizeof padKey);
    Wipe(&schedule, sizeof schedule);
}

UMac::~UMac() { Wipe(&m_padSchedule, sizeof m_padSchedule); }

void UMac::Final(const uint8_t nonce[NonceSize], uint8_t tag[TagSize]) {
    // The nonce's lowest bit picks which half of the encrypted block pads.
    uint8_t block[16] = {};
    std::memcpy(block, nonce, NonceSize);
    const uint32_t half = block[NonceSize - 1] & 1;
    block[NonceSize - 1] &= 0xFE;
    if (!m_cacheValid || std::memcmp(block, m_cachedNonce, sizeof block) != 0) {
        Aes128::Encrypt(m_padSchedule, block, m_cachedPad);
        std::memcpy(m_cachedNonce, block, sizeof block);
        m_cacheValid = true;
    }
    uint32_t words[2];
    m_hash.Final(words);
    uint8_t hash[8];
    std::memcpy(hash, words, sizeof hash);
    for (uint32_t i = 0; i < TagSize; ++i)
        tag[i] = hash[i] ^ m_cachedPad[half * 8 + i];
}

} // namespace Kestle
