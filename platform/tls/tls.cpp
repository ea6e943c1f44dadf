#include "platform/tls/tls.h"

#include <pthread.h>

namespace Platform {

TlsKey AllocateTlsKey() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return kInvalidTlsKey;
    return static_cast<TlsKey>(key);
}

bool FreeTlsKey(TlsKey key) {
    return key != kInvalidTlsKey && pthread_key_delete(static_cast<pthread_key_t>(key)) == 0;
}

uintptr_t GetTlsValue(TlsKey key) {
    return reinterpret_cast<uintptr_t>(pthread_getspecific(static_cast<pthread_key_t>(key)));
}

bool SetTlsValue(TlsKey key, uintptr_t value) {
    return pthread_setspecific(static_cast<pthread_key_t>(key), reinterpret_cast<void*>(value)) == 0;
}

} // namespace Platform
