#pragma once
// A shader permutation key: two 16-bit halves, low (base flags) and high (option bits);
// as one 32-bit value high << 16 | low.

#include <cstdint>

namespace Graphic {

struct ShaderPermutationKey {
    uint16_t low = 0;
    uint16_t high = 0;

    uint32_t Get32() const { return uint32_t(high) << 16 | low; }

    // Operations on one half.
    static uint16_t SetBit(uint16_t half, uint32_t bit, uint32_t flag) {
        return flag ? uint16_t(half | (1u << bit)) : uint16_t(half & ~(1u << bit));
    }
    static uint16_t SetBit0(uint16_t half, uint32_t flag) { return SetBit(half, 0, flag); }
    static uint16_t SetBit1(uint16_t half, uint32_t flag) { return SetBit(half, 1, flag); }
    static uint16_t SetBit2(uint16_t half, uint32_t flag) { return SetBit(half, 2, flag); }
    static uint16_t SetBit4(uint16_t half, uint32_t flag) { return SetBit(half, 4, flag); }
    static uint16_t SetBits(uint16_t half, uint16_t mask) { return uint16_t(half | mask); }
    static uint16_t ClearBits(uint16_t half, uint16_t mask) { return uint16_t(half & ~mask); }
    static uint16_t SelectDefault(uint16_t half) { return uint16_t((half & ~0x6u) | 0x11u); }
    static uint16_t SetLowField(uint16_t half, uint16_t value) { return uint16_t((half & 0xffe0u) | value); }
    static bool TestBit0(uint16_t half) { return (half & 1u) != 0; }

    // Operations on the pair.
    void Clear() { low = high = 0; }
    void CopyFrom(const ShaderPermutationKey& other) { *this = other; }
    bool operator==(const ShaderPermutationKey& other) const = default;
    void SetMode(uint32_t value) {
        low = uint16_t((low & ~0x60u) | ((value & 3u) << 5));
        if (value == 1)
            high = SelectDefault(high);
    }
    void SetModeVariant(uint32_t value) {
        low = uint16_t((low & ~0x60u) | ((value & 3u) << 5));
        if (value == 1)
            high = uint16_t(high | 1u);
    }
    uint32_t GetMode() const { return (low >> 5) & 3u; }

    // The first record in [first, first + count) whose key halves equal the key, or null.
    template <typename Record>
    static const Record* FindInList(const Record* first, uint32_t count, const ShaderPermutationKey& key) {
        for (uint32_t i = 0; i < count; ++i)
            if (first[i].key.low == key.low && first[i].key.high == key.high)
                return &first[i];
        return nullptr;
    }
};

} // namespace Graphic
