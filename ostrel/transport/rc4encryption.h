#pragma once
// RC4 over each buffer on its own: the key stream restarts from the key for every buffer,
// which both peers rely on. The default key is what peers of stream types 2 and 3 expect;
// it is a format constant, not protection.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/transport/encryptionalgorithm.h"

#include <cstdint>

namespace Ostrel {

class RC4Encryption : public EncryptionAlgorithm {
public:
    static constexpr uint32_t kMinimumKeyLength = 5;
    static constexpr uint32_t kMaximumKeyLength = 64;
    // The peers' default key of the packet streams.
    static constexpr char kDefaultKey[] = "PQ#TV";

    RC4Encryption();
    ~RC4Encryption() override;

    using EncryptionAlgorithm::Decrypt;
    using EncryptionAlgorithm::Encrypt;
    int Encrypt(Buffer& buffer) override;
    int Encrypt(const Buffer& input, Buffer& output) override;
    int Decrypt(Buffer& buffer) override;
    int Decrypt(const Buffer& input, Buffer& output) override;

    // The transform over raw bytes (encryption and decryption are the same).
    void Transform(uint8_t* data, uint32_t length);

protected:
    void KeyChanged() override;

private:
    uint8_t m_initialState[256];
    uint8_t m_state[256];
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    bool m_hasKey = false;
    MutexPrimitive m_lock;
};

} // namespace Ostrel
