#include "platform/crypto/securebytes.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <climits>

namespace Platform::Crypto {

bool RandomBytes(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const int chunk = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(out, chunk) != 1)
            return false;
        out += chunk;
        size -= static_cast<size_t>(chunk);
    }
    return true;
}

void Wipe(void* buffer, size_t size) {
    if (buffer != nullptr && size > 0)
        OPENSSL_cleanse(buffer, size);
}

} // namespace Platform::Crypto
