#pragma once
// Turns a value of any width to the other byte order in place, for the memory streams.

#include <cstdint>

inline void ReverseBytes(void* value, uint32_t size) {
    auto* bytes = static_cast<uint8_t*>(value);
    for (uint32_t i = 0; i < size / 2; ++i) {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = t;
    }
}
