#pragma once
// Marsaglia's 3-shift register generator (SHR3: shifts 13, 17, 5) with its uniform
// conversion. No lock: its owner serialises.

#include <cstdint>

namespace Kestle {

class XorShiftRandom {
public:
    // Any fixed start serves; seeding XORs into it.
    static constexpr uint32_t kInitialState = 123456789u;

    uint32_t Next() {
        jz = jsr;
        jsr ^= jsr << 13;
        jsr ^= jsr >> 17;
        jsr ^= jsr << 5;
        return jz + jsr;
    }
    // 0.5 + (signed) Next × 0.2328306e-9 rounded to float, in [0, 1).
    float NextUniform();

    uint32_t jz = 0;                // the previous state
    uint32_t jsr = kInitialState;   // the state
};

} // namespace Kestle
