#include "platform/crypto/aesgcm.h"

#include <openssl/evp.h>

#include <climits>

#include "platform/crypto/securebytes.h"

namespace Platform::Crypto {

bool AesGcmSeal(const uint8_t* key, const uint8_t* nonce, const void* associated, size_t associatedSize,
                const uint8_t* input, size_t size, uint8_t* output, uint8_t* tag)
{
    if (!key || !nonce || !tag || size > INT_MAX || associatedSize > INT_MAX || (size && (!input || !output)))
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int length = 0;
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(kAesGcmNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1;
    if (ok && associatedSize)
        ok = EVP_EncryptUpdate(ctx, nullptr, &length, static_cast<const uint8_t*>(associated), int(associatedSize)) == 1;
    if (ok && size)
        ok = EVP_EncryptUpdate(ctx, output, &length, input, int(size)) == 1;
    if (ok)
        ok = EVP_EncryptFinal_ex(ctx, output + (size ? length : 0), &length) == 1;
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kAesGcmTagSize), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

bool AesGcmOpen(const uint8_t* key, const uint8_t* nonce, const void* associated, size_t associatedSize,
                const uint8_t* input, size_t size, const uint8_t* tag, uint8_t* output)
{
    if (!key || !nonce || !tag || size > INT_MAX || associatedSize > INT_MAX || (size && (!input || !output)))
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int length = 0;
    uint8_t expected[kAesGcmTagSize];
    for (size_t i = 0; i < kAesGcmTagSize; ++i)
        expected[i] = tag[i];
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(kAesGcmNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1;
    if (ok && associatedSize)
        ok = EVP_DecryptUpdate(ctx, nullptr, &length, static_cast<const uint8_t*>(associated), int(associatedSize)) == 1;
    if (ok && size)
        ok = EVP_DecryptUpdate(ctx, output, &length, input, int(size)) == 1;
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kAesGcmTagSize), expected) == 1;
    if (ok)
        ok = EVP_DecryptFinal_ex(ctx, output + (size ? length : 0), &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok && size && output)
        Wipe(output, size);
    return ok;
}

} // namespace Platform::Crypto
