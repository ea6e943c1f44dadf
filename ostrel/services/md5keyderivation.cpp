#include "ostrel/services/md5keyderivation.h"

#include "ostrel/core/checksum.h"

namespace Ostrel {

uint32_t MD5KeyDerivation::GetIterations(uint32_t principal) const {
    const uint32_t spread = m_modulus == 0 ? 0 : principal % m_modulus;
    return static_cast<uint32_t>(m_base) + spread;
}

bool MD5KeyDerivation::DeriveKeyAsync(CallContext* context, Key* outKey, uint32_t principal, const char* password,
                                      DerivedKeyCache* cache) {
    return ChecksumAlgorithm::DeriveKey(context, new MD5Checksum(), password, GetIterations(principal), outKey, cache);
}

} // namespace Ostrel
