#pragma once
// Texts of the operating system's error numbers.

#include <cstddef>
#include <cstdint>

namespace Platform {

// Copies the system's message for an error number, cut to fit and NUL-terminated.
// False, and nothing written, when the system knows no such error number.
bool GetSystemMessage(uint32_t code, char* buffer, size_t size);

} // namespace Platform
