#pragma once
// The 32-bit linear congruential generator: seed = seed × 1664525 + 1013904223. One
// global instance serves the game's random choices (RandomUnitFloat and its kin);
// classes that keep their own 32-bit seed use Step on it. A step is one atomic update,
// so threads may share an instance: they get values in range, not a set sequence.

#include <cstdint>

namespace Math {

class LcgRandom {
public:
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;
    // Conversions use the low 28 bits of the new seed.
    static constexpr uint32_t kLowBits = 0x0FFFFFFFu;

    // A seed of 0 is replaced by the millisecond clock.
    explicit LcgRandom(uint32_t seed);

    static constexpr uint32_t Step(uint32_t seed) { return seed * kMultiplier + kIncrement; }
    // (seed & 0x0FFFFFFF) × 2^-28 as a float in [0, 1).
    static float ToUnitFloat(uint32_t seed);

    uint32_t GetSeed() const;
    void SetSeed(uint32_t seed);

    // One step; returns the new seed.
    uint32_t Next();
    float UnitFloat() { return ToUnitFloat(Next()); }
    // In [min, max) for min < max.
    float FloatRange(float min, float max);
    // min without a step when min = max; else min + (low bits mod (max - min)).
    int32_t IntRange(int32_t min, int32_t max);

private:
    uint32_t m_seed;
};

// Performance counter × 1000 / frequency; 0 without a counter.
uint32_t MillisecondClock();

// Start-up and shutdown steps of the global generator: created from the engine default
// heap and seeded from the raw counter (or the millisecond clock when its low 32 bits
// are 0); released through the memory interface.
bool CreateGlobalRandom();
void DestroyGlobalRandom();
LcgRandom* GetGlobalRandom();

// Draws from the global generator; valid between CreateGlobalRandom and DestroyGlobalRandom.
float RandomUnitFloat();
float RandomFloatRange(float min, float max);
int32_t RandomIntRange(int32_t min, int32_t max);

} // namespace Math
