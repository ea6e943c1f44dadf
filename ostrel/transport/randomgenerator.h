#pragma once
// The Mersenne Twister (MT19937) with the multiplicative seeding of its first published
// version. For jitter, simulated loss and back-off only: never for secrets.

#include <cstdint>

namespace Ostrel {

class RandomGenerator {
public:
    static constexpr uint32_t kStateSize = 624;

    RandomGenerator() = default;

    // The built-in initial state: as seeded with 1.
    void Init() { Seed(1); }
    // A seed of 0 behaves as 1.
    void Seed(uint32_t seed);
    // In [0, max); 0 for a max of 0.
    uint32_t Next(uint32_t max);
    float NextFloat(float scale);

private:
    void Regenerate();

    uint32_t m_state[kStateSize] = {};
    // kStateSize + 1 until the first seeding: Next then seeds with 4357 first.
    uint32_t m_index = kStateSize + 1;
};

} // namespace Ostrel
