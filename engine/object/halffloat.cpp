#include "engine/object/halffloat.h"

#include <bit>

namespace HalfFloat {

uint16_t FromFloat(float value) {
    const uint32_t f = std::bit_cast<uint32_t>(value);
    const int32_t e = int32_t((f >> 23) & 0xffu) - 112;
    const uint32_t m = f & 0x7fffffu;
    const uint32_t s = (f >> 16) & 0x8000u;
    if (e > 0) {
        if (e == 143) {
            if (m == 0)
                return uint16_t(s | 0x7c00u);
            const uint32_t nan = m >> 13;
            // A NaN whose payload sits below the half's mantissa stays a NaN.
            return uint16_t(s | 0x7c00u | nan | (nan == 0 ? 1u : 0u));
        }
        if (e > 30)
            return uint16_t(s | 0x7c00u);
        return uint16_t(s | (uint32_t(e) << 10) | (m >> 13));
    }
    if (e < -10)
        return 0;
    return uint16_t(s | (((m | 0x800000u) >> (1 - e)) >> 13));
}

float ToFloat(uint16_t half) {
    uint32_t x = (half >> 10) & 0x1fu;
    uint32_t m = half & 0x3ffu;
    const uint32_t sign = uint32_t(half >> 15) << 31;
    if (x == 0 && m == 0)
        return std::bit_cast<float>(sign);
    if (x == 31)
        return std::bit_cast<float>(sign | 0x7f800000u | (m << 13));
    if (x == 0) {
        // Normalise the subnormal: one exponent step per shift.
        int32_t exponent = 0;
        while ((m & 0x400u) == 0) {
            m <<= 1;
            --exponent;
        }
        m &= ~0x400u;
        ++exponent;
        return std::bit_cast<float>(sign | (uint32_t(exponent + 112) << 23) | (m << 13));
    }
    return std::bit_cast<float>(sign | ((x + 112) << 23) | (m << 13));
}

} // namespace HalfFloat
