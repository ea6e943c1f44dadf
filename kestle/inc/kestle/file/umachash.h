#pragma once
// Keyed 64-bit message hash of the tool link: UHASH-64 (two streams of NH,
// POLY and L3 hashing) with hash keys derived from a 16-byte AES-128 key.
// Both ends hash each message with the shared key and compare the tags.
// A context is used by one thread at a time: the caller locks from the first
// Update to Final.

#include "kestle/file/aes128.h"

#include <cstdint>

namespace Kestle {

class UMacHash {
public:
    static constexpr uint32_t KeySize = 16;
    static constexpr uint32_t BlockSize = 1024;   // NH key length: one L1 chunk
    static constexpr uint32_t GroupSize = 32;     // NH reads 32-byte groups

    // How the hash keys come from the AES key. Program is what both ends of
    // the link use; Standard is the published derivation, kept so the NH,
    // POLY and L3 stages can be checked against published tags.
    enum class KeyDerivation { Program, Standard };

    // Sets the processor flag: the SSE2 routine hashes both streams at once.
    static void Detect();
    // Forces the routine (tests compare both); false selects the portable one.
    static void SetSse2(bool enabled);
    static bool UsesSse2();

    // A context in a raw block of the memory interface, its start aligned to
    // 16 bytes; null when the block is refused. Destroy accepts null.
    static UMacHash* Create(const uint8_t key[KeySize], KeyDerivation derivation = KeyDerivation::Program);
    static void Destroy(UMacHash* context);

    explicit UMacHash(const uint8_t key[KeySize], KeyDerivation derivation = KeyDerivation::Program);
    ~UMacHash();
    UMacHash(const UMacHash&) = delete;
    UMacHash& operator=(const UMacHash&) = delete;

    // Clears the message state; the keys stay.
    void Reset();
    // Any length and alignment; whole 1024-byte blocks are hashed in place.
    void Update(const void* data, uint32_t length);
    // Each stream's 32-bit result in big-endian byte order, stream 1 first
    // (so out as bytes is the 8-byte tag); then resets.
    void Final(uint32_t out[2]);

private:
    friend class UMac;

    void DeriveKeys(const uint8_t key[KeySize], KeyDerivation derivation);
    void HashGroups(const uint8_t* data, uint32_t groups);
    void CloseChunk(uint32_t chunkBytes);
    void PolyStep(const uint64_t nh[2]);
    void FinalWords(uint32_t words[2]);

    alignas(16) uint32_t m_nhKey[(BlockSize + 16) / 4]; // NH key, host order
    alignas(16) uint8_t m_group[GroupSize];               // bytes not yet hashed
    uint32_t m_pending = 0;                               // bytes in m_group
    uint32_t m_hashed = 0;                                // bytes of the chunk already hashed
    uint64_t m_nh[2] = {};                                // NH accumulators of the chunk

    uint64_t m_polyKey64[2] = {};
    uint64_t m_polyKey128[2][2] = {};                     // {high, low}
    uint64_t m_poly64[2] = {};
    uint64_t m_poly128[2][2] = {};                        // {high, low}
    uint64_t m_halfWord[2] = {};                          // NH result waiting for its pair
    uint32_t m_chunks = 0;                                // chunks fed to POLY
    bool m_halfPending = false;

    uint64_t m_l3Key[2][8] = {};                          // reduced modulo 2^36 - 5
    uint32_t m_l3Trans[2] = {};
    uint32_t m_length = 0;                                // message bytes so far
};

// UMAC-64: the hash plus the nonce-dependent pad. The tool link uses the hash
// alone; this form exists for completeness and for checking against
// published tags.
class UMac {
public:
    static constexpr uint32_t NonceSize = 8;
    static constexpr uint32_t TagSize = 8;

    explicit UMac(const uint8_t key[UMacHash::KeySize],
                  UMacHash::KeyDerivation derivation = UMacHash::KeyDerivation::Program);
    ~UMac();
    UMac(const UMac&) = delete;
    UMac& operator=(const UMac&) = delete;

    static UMac* Create(const uint8_t key[UMacHash::KeySize],
                        UMacHash::KeyDerivation derivation = UMacHash::KeyDerivation::Program);
    static void Destroy(UMac* context);

    UMacHash& Hash() { return m_hash; }
    // Tag of the message hashed so far under the nonce; resets the hash.
    void Final(const uint8_t nonce[NonceSize], uint8_t tag[TagSize]);

private:
    UMacHash m_hash;
    Aes128::Schedule m_padSchedule;
    uint8_t m_cachedNonce[16] = {};
    uint8_t m_cachedPad[16] = {};
    bool m_cacheValid = false;
};

} // namespace Kestle
