#pragma once
// Plug-in base of the payload ciphers: holds the key within the engine's length limits.
// Transforms answer 0 for success, any other value is a failure code.

#include "ostrel/core/key.h"
#include "ostrel/core/pluginobject.h"

#include <cstdint>

namespace Ostrel {

class Buffer;

class EncryptionAlgorithm : public PluginObject {
public:
    EncryptionAlgorithm(uint32_t minimumKeyLength, uint32_t maximumKeyLength);
    ~EncryptionAlgorithm() override;
    EncryptionAlgorithm(const EncryptionAlgorithm&) = delete;
    EncryptionAlgorithm& operator=(const EncryptionAlgorithm&) = delete;

    // In place through the two-buffer form; the buffer changes only on success.
    virtual int Encrypt(Buffer& buffer);
    virtual int Encrypt(const Buffer& input, Buffer& output) = 0;
    virtual int Decrypt(Buffer& buffer);
    virtual int Decrypt(const Buffer& input, Buffer& output) = 0;
    // False when capacity cannot hold the text and its terminator.
    virtual bool GetErrorString(char* text, uint32_t capacity);

    // Refused (key unchanged) outside the engine's length limits; the old key is wiped.
    bool SetKey(const Key& key);
    const Key& GetKey() const { return m_key; }
    uint32_t GetMinimumKeyLength() const { return m_minimumKeyLength; }
    uint32_t GetMaximumKeyLength() const { return m_maximumKeyLength; }

protected:
    // An engine rebuilds its state from GetKey() here.
    virtual void KeyChanged() {}

private:
    Key m_key;
    uint32_t m_minimumKeyLength;
    uint32_t m_maximumKeyLength;
};

} // namespace Ostrel
