#pragma once
// The framework's random source: a subtractive generator seeded from the counter and a
// ziggurat generator seeded from the calendar time, each with its own lock. The
// framework start-up owns the one instance and publishes it; teardown clears it.

#include "kestle/random/subtractiverandom.h"
#include "kestle/random/zigguratrandom.h"
#include "kestle/thread/criticalsection.h"

namespace Kestle {

class RandomSource {
public:
    RandomSource();
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    SubtractiveRandom& Subtractive() { return m_subtractive; }
    ZigguratRandom& Ziggurat() { return m_ziggurat; }

private:
    // Destroyed in reverse: the ziggurat's lock first, then the subtractive generator's.
    SubtractiveRandom m_subtractive;
    ZigguratRandom m_ziggurat;
    CriticalSection m_zigguratLock;
};

// The published instance; null outside start-up .. teardown.
RandomSource* GetRandomSource();
void SetRandomSource(RandomSource* source);

// SubtractiveRandom::Range on the published instance.
float RandomRange(float a, float b);

} // namespace Kestle
