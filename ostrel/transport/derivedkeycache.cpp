#include "ostrel/transport/derivedkeycache.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/checksum.h"
#include "ostrel/core/key.h"

#include <cstring>

namespace Ostrel {

namespace {

Buffer* PasswordFromText(const char* text) {
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    auto* buffer = new Buffer(length);
    if (buffer && length != 0)
        buffer->Write(text, length);
    return buffer;
}

void DropPassword(Buffer* password) {
    if (password == nullptr)
        return;
    WipeBuffer(*password);
    password->ReleaseRef();
}

} // namespace

DerivedKeyCache::~DerivedKeyCache() {
    ScopedCS hold(m_lock);
    for (auto& entry : m_passwords)
        DropPassword(entry.second);
    for (auto& entry : m_keys)
        entry.second->ReleaseRef();
    m_passwords.clear();
    m_keys.clear();
}

bool DerivedKeyCache::Find(int32_t iterations, const Buffer& password, Key& outKey) {
    ScopedCS hold(m_lock);
    auto stored = m_passwords.find(iterations);
    auto key = m_keys.find(iterations);
    if (stored == m_passwords.end() || key == m_keys.end() || *stored->second != password)
        return false;
    outKey = *key->second;
    return true;
}

bool DerivedKeyCache::Find(int32_t iterations, const char* password, Key& outKey) {
    Buffer* buffer = PasswordFromText(password);
    if (buffer == nullptr)
        return false;
    const bool found = Find(iterations, *buffer, outKey);
    DropPassword(buffer);
    return found;
}

void DerivedKeyCache::Drop(int32_t iterations) {
    auto stored = m_passwords.find(iterations);
    if (stored != m_passwords.end()) {
        DropPassword(stored->second);
        m_passwords.erase(stored);
    }
    auto key = m_keys.find(iterations);
    if (key != m_keys.end()) {
        key->second->ReleaseRef();
        m_keys.erase(key);
    }
}

void DerivedKeyCache::Store(int32_t iterations, const Buffer& password, const Key& key) {
    auto* passwordCopy = new Buffer(password);
    auto* keyCopy = new Key(key);
    ScopedCS hold(m_lock);
    Drop(iterations);
    if (passwordCopy == nullptr || keyCopy == nullptr) {
        DropPassword(passwordCopy);
        if (keyCopy)
            keyCopy->ReleaseRef();
        return;
    }
    m_passwords[iterations] = passwordCopy;
    m_keys[iterations] = keyCopy;
}

void DerivedKeyCache::Store(int32_t iterations, const char* password, const Key& key) {
    Buffer* buffer = PasswordFromText(password);
    if (buffer == nullptr)
        return;
    Store(iterations, *buffer, key);
    DropPassword(buffer);
}

size_t DerivedKeyCache::GetCount() {
    ScopedCS hold(m_lock);
    return m_keys.size();
}

} // namespace Ostrel
