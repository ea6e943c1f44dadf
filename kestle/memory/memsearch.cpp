#include "kestle/memory/memsearch.h"

#include "platform/vm/vm.h"

#include <cstring>

namespace Kestle {

namespace {
uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

const void* FindFirstByteNotEqual(const void* start, uint8_t value, size_t length) {
    const auto* p = static_cast<const unsigned char*>(start);
    const unsigned char* end = p + length;
    while (p < end && (reinterpret_cast<uintptr_t>(p) & 7)) {
        if (*p != value)
            return p;
        ++p;
    }
    const uint32_t word = value * 0x01010101u;
    while (end - p > 8) {
        if (Load32(p) != word || Load32(p + 4) != word)
            break;
        p += 8;
    }
    for (; p < end; ++p)
        if (*p != value)
            return p;
    return nullptr;
}

const void* FindLastByteNotEqual(const void* start, uint8_t value, size_t length) {
    const auto* begin = static_cast<const unsigned char*>(start);
    const unsigned char* p = begin + length;  // one past the byte to test next
    while (p > begin && (reinterpret_cast<uintptr_t>(p) & 7)) {
        if (p[-1] != value)
            return p - 1;
        --p;
    }
    const uint32_t word = value * 0x01010101u;
    while (p - begin > 8) {
        if (Load32(p - 4) != word || Load32(p - 8) != word)
            break;
        p -= 8;
    }
    for (; p > begin; --p)
        if (p[-1] != value)
            return p - 1;
    return nullptr;
}

const void* FindValue32(const void* start, size_t length, uint32_t value, size_t step) {
    if (step == 0 || length < 4)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(start);
    for (size_t i = 0; i + 4 <= length; i += step)
        if (Load32(p + i) == value)
            return p + i;
    return nullptr;
}

const void* FindValue32InRange(const void* start, size_t length, uint32_t low, uint32_t high) {
    const auto* p = static_cast<const unsigned char*>(start);
    for (size_t i = 0; i + 4 <= length; ++i) {
        const uint32_t v = Load32(p + i);
        if (v >= low && v <= high)
            return p + i;
    }
    return nullptr;
}

const void* FindPattern(const void* start, size_t length, const void* pattern, size_t patternLength, size_t step) {
    if (step == 0 || patternLength == 0 || patternLength > length)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(start);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + step - 1) / step * step;
    for (size_t i = first - reinterpret_cast<uintptr_t>(p); i + patternLength <= length; i += step)
        if (std::memcmp(p + i, pattern, patternLength) == 0)
            return p + i;
    return nullptr;
}

bool IsBadReadRange(const void* address, size_t length) { return Platform::Vm::IsBadReadRange(address, length); }

bool IsBadWriteRange(const void* address, size_t length) { return Platform::Vm::IsBadWriteRange(address, length); }

} // namespace Kestle
