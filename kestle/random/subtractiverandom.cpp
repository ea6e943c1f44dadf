#include "kestle/random/subtractiverandom.h"

#include "kestle/thread/scopedlock.h"
#include "kestle/thread/timing.h"

#include <cstring>

namespace Kestle {

namespace {

// The float nearest below 1: a rounded draw of 1 is returned as this.
constexpr uint32_t kBelowOneBits = 0x3F7FFFFFu;

float BelowOne(float f) {
    if (f < 1.0f)
        return f;
    float r;
    std::memcpy(&r, &kBelowOneBits, sizeof r);
    return r;
}

} // namespace

SubtractiveRandom::SubtractiveRandom(int32_t seed) { Seed(seed); }

void SubtractiveRandom::Seed(int32_t seed) {
    ScopedLock lock(&m_lock);
    m_seed = seed;
    if (m_seed >= 0) {
        if (m_seed == 0)
            m_seed = static_cast<int32_t>(static_cast<uint32_t>(GetPerformanceCounter()));
        if (m_seed > 0)
            m_seed = -m_seed;
    }
    // In 64 bits: |INT_MIN| has no 32-bit value (the wrapped form gave the same mj).
    int64_t magnitude = m_seed;
    magnitude = magnitude < 0 ? -magnitude : magnitude;
    int64_t difference = static_cast<int64_t>(kSeedBase) - magnitude;
    difference = difference < 0 ? -difference : difference;
    int32_t mj = static_cast<int32_t>(difference % kBig);
    m_ma[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        const int ii = (21 * i) % 55;
        m_ma[ii] = mk;
        mk = mj - mk;
        if (mk < 0)
            mk += kBig;
        mj = m_ma[ii];
    }
    for (int round = 0; round < 4; ++round)
        for (int i = 1; i <= 55; ++i) {
            m_ma[i] -= m_ma[1 + (i + 30) % 55];
            if (m_ma[i] < 0)
                m_ma[i] += kBig;
        }
    m_inext = 0;
    m_inextp = 31;
}

int32_t SubtractiveRandom::NextRaw() {
    ScopedLock lock(&m_lock);
    if (++m_inext == 56)
        m_inext = 1;
    if (++m_inextp == 56)
        m_inextp = 1;
    int32_t mj = m_ma[m_inext] - m_ma[m_inextp];
    if (mj < 0)
        mj += kBig;
    m_ma[m_inext] = mj;
    return mj;
}

float SubtractiveRandom::NextFloat() {
    constexpr float kScale = 1e-9f;
    // 999999999 × 1e-9 rounds to 1.0f; the contract is [0, 1).
    return BelowOne(static_cast<float>(static_cast<double>(NextRaw()) * static_cast<double>(kScale)));
}

float SubtractiveRandom::Range(float a, float b) { return a + (b - a) * NextFloat(); }

} // namespace Kestle
