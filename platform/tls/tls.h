#pragma once
// Thread-local slots of the operating system: a key is allocated process-wide and
// every thread has its own pointer-sized value for it, 0 until the thread sets it.

#include <cstdint>

namespace Platform {

using TlsKey = uint32_t;
constexpr TlsKey kInvalidTlsKey = 0xFFFFFFFFu;

// kInvalidTlsKey when the platform has no key left.
TlsKey AllocateTlsKey();
bool FreeTlsKey(TlsKey key);

uintptr_t GetTlsValue(TlsKey key);
bool SetTlsValue(TlsKey key, uintptr_t value);

} // namespace Platform
