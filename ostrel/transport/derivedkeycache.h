#pragma once
// Keys derived earlier, by iteration count: a derivation with the same count and the same
// password takes the stored key instead of computing it again. One entry per count; a new
// store replaces it. Passwords and keys are wiped when they leave the cache.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/qallocator.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class Key;

class DerivedKeyCache {
public:
    DerivedKeyCache() = default;
    ~DerivedKeyCache();
    DerivedKeyCache(const DerivedKeyCache&) = delete;
    DerivedKeyCache& operator=(const DerivedKeyCache&) = delete;

    bool Find(int32_t iterations, const Buffer& password, Key& outKey);
    // The text's bytes without the terminator.
    bool Find(int32_t iterations, const char* password, Key& outKey);
    void Store(int32_t iterations, const Buffer& password, const Key& key);
    void Store(int32_t iterations, const char* password, const Key& key);
    size_t GetCount();

private:
    void Drop(int32_t iterations);

    MutexPrimitive m_lock;
    qMap<int32_t, Buffer*> m_passwords;
    qMap<int32_t, Key*> m_keys;
};

} // namespace Ostrel
