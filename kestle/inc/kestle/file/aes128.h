#pragma once
// AES-128 block cipher (10 rounds), byte-oriented. Used for key derivation and
// the nonce pad of the message hash, where speed does not matter.

#include <cstdint>

namespace Kestle {

class Aes128 {
public:
    static constexpr uint32_t BlockSize = 16;
    static constexpr uint32_t KeySize = 16;
    static constexpr uint32_t Rounds = 10;

    // Round keys: (Rounds + 1) x 16 bytes.
    struct Schedule {
        uint8_t bytes[(Rounds + 1) * BlockSize];
    };

    static void ExpandEncryptKey(const uint8_t key[KeySize], Schedule& schedule);
    // The equivalent-inverse-cipher schedule for Decrypt.
    static void ExpandDecryptKey(const uint8_t key[KeySize], Schedule& schedule);
    // in and out may be the same block.
    static void Encrypt(const Schedule& schedule, const uint8_t in[BlockSize], uint8_t out[BlockSize]);
    static void Decrypt(const Schedule& schedule, const uint8_t in[BlockSize], uint8_t out[BlockSize]);
};

} // namespace Kestle
