#pragma once
// The back end's password-to-key derivation: iterated MD5, the number of rounds depending
// on the principal id (base + id modulo the spread).

#include <cstdint>

namespace Ostrel {

class CallContext;
class DerivedKeyCache;
class Key;

class MD5KeyDerivation {
public:
    static constexpr int32_t kDefaultBase = 65000;
    static constexpr uint32_t kDefaultModulus = 1024;

    MD5KeyDerivation() = default;
    MD5KeyDerivation(int32_t base, uint32_t modulus) : m_base(base), m_modulus(modulus) {}

    // A spread of 0 gives the base alone.
    uint32_t GetIterations(uint32_t principal) const;
    // Starts the derivation job; the context succeeds with outKey filled.
    bool DeriveKeyAsync(CallContext* context, Key* outKey, uint32_t principal, const char* password,
                        DerivedKeyCache* cache);

private:
    int32_t m_base = kDefaultBase;
    uint32_t m_modulus = kDefaultModulus;
};

} // namespace Ostrel
