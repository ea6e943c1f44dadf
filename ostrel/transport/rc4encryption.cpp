#include "ostrel/transport/rc4encryption.h"

#include "ostrel/core/buffer.h"
#include "platform/crypto/securebytes.h"

#include <cstring>

namespace Ostrel {

RC4Encryption::RC4Encryption() : EncryptionAlgorithm(kMinimumKeyLength, kMaximumKeyLength) {
    std::memset(m_initialState, 0, sizeof(m_initialState));
    std::memset(m_state, 0, sizeof(m_state));
    SetKey(Key(reinterpret_cast<const uint8_t*>(kDefaultKey), sizeof(kDefaultKey) - 1));
}

RC4Encryption::~RC4Encryption() {
    // The permutations are as good as the key.
    ::Platform::Crypto::Wipe(m_initialState, sizeof(m_initialState));
    ::Platform::Crypto::Wipe(m_state, sizeof(m_state));
}

void RC4Encryption::KeyChanged() {
    ScopedCS hold(m_lock);
    const Key& key = GetKey();
    const uint8_t* bytes = key.GetBytes();
    const size_t length = key.GetLength();
    m_hasKey = length != 0;
    if (!m_hasKey) {
        ::Platform::Crypto::Wipe(m_initialState, sizeof(m_initialState));
        return;
    }
    uint8_t* s = m_initialState;
    for (int k = 0; k < 256; ++k)
        s[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + s[i] + bytes[i % length]);
        const uint8_t swap = s[i];
        s[i] = s[j];
        s[j] = swap;
    }
    ::Platform::Crypto::Wipe(m_state, sizeof(m_state));
}

void RC4Encryption::Transform(uint8_t* data, uint32_t length) {
    ScopedCS hold(m_lock);
    if (!m_hasKey)
        return;
    std::memcpy(m_state, m_initialState, sizeof(m_state));
    uint8_t* s = m_state;
    uint8_t i = 0;
    uint8_t j = 0;
    for (uint32_t k = 0; k < length; ++k) {
        i = static_cast<uint8_t>(i + 1);
        const uint8_t si = s[i];
        j = static_cast<uint8_t>(j + si);
        const uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        data[k] ^= s[static_cast<uint8_t>(si + sj)];
    }
    m_i = i;
    m_j = j;
}

int RC4Encryption::Encrypt(Buffer& buffer) {
    Transform(buffer.GetData(), buffer.GetContentSize());
    return 0;
}

int RC4Encryption::Decrypt(Buffer& buffer) {
    Transform(buffer.GetData(), buffer.GetContentSize());
    return 0;
}

int RC4Encryption::Encrypt(const Buffer& input, Buffer& output) {
    output.Assign(input);
    Transform(output.GetData(), output.GetContentSize());
    return 0;
}

int RC4Encryption::Decrypt(const Buffer& input, Buffer& output) {
    return Encrypt(input, output);
}

} // namespace Ostrel
