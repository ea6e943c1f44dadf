#include "ostrel/transport/encryptionalgorithm.h"

#include "ostrel/core/buffer.h"

#include <cstring>

namespace Ostrel {

namespace {

constexpr uint32_t kInPlaceCapacity = 1024;
constexpr char kEncryptionErrorText[] = "Encryption Error";

} // namespace

EncryptionAlgorithm::EncryptionAlgorithm(uint32_t minimumKeyLength, uint32_t maximumKeyLength)
    : m_minimumKeyLength(minimumKeyLength), m_maximumKeyLength(maximumKeyLength) {}

EncryptionAlgorithm::~EncryptionAlgorithm() = default;

int EncryptionAlgorithm::Encrypt(Buffer& buffer) {
    Buffer temporary(kInPlaceCapacity);
    const int result = Encrypt(buffer, temporary);
    if (result == 0)
        buffer.Assign(temporary);
    return result;
}

int EncryptionAlgorithm::Decrypt(Buffer& buffer) {
    Buffer temporary(kInPlaceCapacity);
    const int result = Decrypt(buffer, temporary);
    if (result == 0)
        buffer.Assign(temporary);
    return result;
}

bool EncryptionAlgorithm::GetErrorString(char* text, uint32_t capacity) {
    if (text == nullptr || capacity < sizeof(kEncryptionErrorText))
        return false;
    std::memcpy(text, kEncryptionErrorText, sizeof(kEncryptionErrorText));
    return true;
}

bool EncryptionAlgorithm::SetKey(const Key& key) {
    if (key.GetLength() < m_minimumKeyLength || key.GetLength() > m_maximumKeyLength)
        return false;
    m_key = key;
    KeyChanged();
    return true;
}

} // namespace Ostrel
