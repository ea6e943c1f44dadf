#include "ostrel/transport/randomgenerator.h"

namespace Ostrel {

namespace {
constexpr uint32_t kMiddle = 397;
constexpr uint32_t kMatrix[2] = {0, 0x9908B0DFu};
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;
} // namespace

void RandomGenerator::Seed(uint32_t seed) {
    m_state[0] = seed ? seed : 1;
    for (uint32_t k = 1; k < kStateSize; ++k)
        m_state[k] = m_state[k - 1] * 69069u;
    m_index = kStateSize;
}

void RandomGenerator::Regenerate() {
    uint32_t k = 0;
    for (; k < kStateSize - kMiddle; ++k) {
        const uint32_t y = (m_state[k] & kUpperMask) | (m_state[k + 1] & kLowerMask);
        m_state[k] = m_state[k + kMiddle] ^ (y >> 1) ^ kMatrix[y & 1];
    }
    for (; k < kStateSize - 1; ++k) {
        const uint32_t y = (m_state[k] & kUpperMask) | (m_state[k + 1] & kLowerMask);
        m_state[k] = m_state[k + kMiddle - kStateSize] ^ (y >> 1) ^ kMatrix[y & 1];
    }
    const uint32_t y = (m_state[kStateSize - 1] & kUpperMask) | (m_state[0] & kLowerMask);
    m_state[kStateSize - 1] = m_state[kMiddle - 1] ^ (y >> 1) ^ kMatrix[y & 1];
    m_index = 0;
}

uint32_t RandomGenerator::Next(uint32_t max) {
    if (m_index >= kStateSize) {
        if (m_index == kStateSize + 1)
            Seed(kDefaultSeed);
        Regenerate();
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    // A max of 0 would divide by zero.
    return max == 0 ? 0 : y % max;
}

float RandomGenerator::NextFloat(float scale) {
    return scale * (static_cast<float>(Next(65536)) / 65536.0f);
}

} // namespace Ostrel
