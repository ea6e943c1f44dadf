#pragma once
// Key material: bytes from the system's cryptographic generator, and wiping that the
// compiler may not drop as a dead store.

#include <cstddef>

namespace Platform::Crypto {

// False (and the buffer's content is unspecified) when the generator cannot deliver.
bool RandomBytes(void* buffer, size_t size);
void Wipe(void* buffer, size_t size);

} // namespace Platform::Crypto
