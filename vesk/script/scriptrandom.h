#pragma once
// The player's pseudo-random generator: a 32-bit Galois shift register with taps
// 0x48000000 whose state is hashed into 31 bits. Seeded from the millisecond clock
// on first use unless a seed was given.

#include <cstdint>

namespace Vesk {

struct ScriptRandom {
    static constexpr uint32_t kTaps = 0x48000000;

    uint32_t seed = 0; // 0: not seeded yet
    uint32_t taps = 0;
    uint32_t spare = 0x7FFFFFFF;

    void Seed(uint32_t value);
    // 0..0x7FFFFFFF.
    int32_t Next();
    // 0..n-1, or 0 when n <= 0.
    int32_t Below(int32_t n);
};

inline int32_t RandomNext(ScriptRandom* state) { return state->Next(); }
inline int32_t RandomBelow(int32_t n, ScriptRandom* state) { return state->Below(n); }

} // namespace Vesk
