#pragma once
// Knuth's subtractive generator (the ran3 form): integers in [0, 1000000000), guarded
// by its own lock. A seed s and -s give the same sequence; 0 seeds from the counter.

#include "kestle/thread/criticalsection.h"

#include <cstdint>

namespace Kestle {

class SubtractiveRandom {
public:
    static constexpr int32_t kBig = 1000000000;
    static constexpr int32_t kSeedBase = 161803398;

    explicit SubtractiveRandom(int32_t seed);
    SubtractiveRandom(const SubtractiveRandom&) = delete;
    SubtractiveRandom& operator=(const SubtractiveRandom&) = delete;

    void Seed(int32_t seed);
    int32_t NextRaw();
    // NextRaw × 1e-9 rounded to float, in [0, 1).
    float NextFloat();
    // a + (b - a) × NextFloat.
    float Range(float a, float b);

    int32_t GetStoredSeed() const { return m_seed; }
    CriticalSection* GetLock() { return &m_lock; }

private:
    CriticalSection m_lock;
    int32_t m_inext = 0;
    int32_t m_inextp = 0;
    int32_t m_ma[56] = {}; // entries 1..55
    int32_t m_seed = 0;
};

} // namespace Kestle
