#pragma once
// Authenticated encryption with AES-256 in GCM mode: a 32-byte key, a 12-byte nonce that
// is never used twice with one key, associated data that is checked but not stored, and a
// 16-byte tag.

#include <cstddef>
#include <cstdint>

namespace Platform::Crypto {

constexpr size_t kAesGcmKeySize = 32;
constexpr size_t kAesGcmNonceSize = 12;
constexpr size_t kAesGcmTagSize = 16;

// output receives size bytes. False when the cipher fails.
bool AesGcmSeal(const uint8_t* key, const uint8_t* nonce, const void* associated, size_t associatedSize,
                const uint8_t* input, size_t size, uint8_t* output, uint8_t* tag);
// False (output wiped) when the tag does not match: the text, the data or the key differ.
bool AesGcmOpen(const uint8_t* key, const uint8_t* nonce, const void* associated, size_t associatedSize,
                const uint8_t* input, size_t size, const uint8_t* tag, uint8_t* output);

} // namespace Platform::Crypto
