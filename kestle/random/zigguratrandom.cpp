#include "kestle/random/zigguratrandom.h"

#include "kestle/thread/scopedlock.h"
#include "kestle/thread/timing.h"

#include <cmath>

namespace Kestle {

namespace {

// The published constants: 128 normal layers, 256 exponential layers.
constexpr double kM1 = 2147483648.0;
constexpr double kM2 = 4294967296.0;
constexpr double kNormalR = 3.442619855899;
constexpr double kNormalV = 9.91256303526217e-3;
constexpr double kExpR = 7.697117470131487;
constexpr double kExpV = 3.949659822581572e-3;
constexpr float kTailStart = 3.442620f;
constexpr float kInverseTailStart = 0.2904764f;
constexpr float kExpBase = 7.69711f;

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

} // namespace

ZigguratRandom::ZigguratRandom(CriticalSection* lock, uint32_t seed) : m_lock(lock) {
    if (seed == 0)
        seed = static_cast<uint32_t>(GetTime());
    Seed(seed);
}

void ZigguratRandom::Seed(uint32_t seed) {
    ScopedLock lock(m_lock);
    m_shr.jsr ^= seed;
    m_seeded = 1;

    double dn = kNormalR, tn = dn;
    double q = kNormalV / std::exp(-0.5 * dn * dn);
    m_kn[0] = static_cast<uint32_t>((dn / q) * kM1);
    m_kn[1] = 0;
    m_wn[0] = static_cast<float>(q / kM1);
    m_wn[127] = static_cast<float>(dn / kM1);
    m_fn[0] = 1.0f;
    m_fn[127] = static_cast<float>(std::exp(-0.5 * dn * dn));
    for (int i = 126; i >= 1; --i) {
        dn = std::sqrt(-2.0 * std::log(kNormalV / dn + std::exp(-0.5 * dn * dn)));
        m_kn[i + 1] = static_cast<uint32_t>((dn / tn) * kM1);
        tn = dn;
        m_fn[i] = static_cast<float>(std::exp(-0.5 * dn * dn));
        m_wn[i] = static_cast<float>(dn / kM1);
    }

    double de = kExpR, te = de;
    q = kExpV / std::exp(-de);
    m_ke[0] = static_cast<uint32_t>((de / q) * kM2);
    m_ke[1] = 0;
    m_we[0] = static_cast<float>(q / kM2);
    m_we[255] = static_cast<float>(de / kM2);
    m_fe[0] = 1.0f;
    m_fe[255] = static_cast<float>(std::exp(-de));
    for (int i = 254; i >= 1; --i) {
        de = -std::log(kExpV / de + std::exp(-de));
        m_ke[i + 1] = static_cast<uint32_t>((de / te) * kM2);
        te = de;
        m_fe[i] = static_cast<float>(std::exp(-de));
        m_we[i] = static_cast<float>(de / kM2);
    }
}

float ZigguratRandom::Rnor() {
    m_hz = static_cast<int32_t>(m_shr.Next());
    m_iz = static_cast<uint32_t>(m_hz) & 127u;
    // The magnitude of INT_MIN is 2^31, above every kn entry: it takes the slow path.
    if (Magnitude(m_hz) < m_kn[m_iz])
        return static_cast<float>(m_hz) * m_wn[m_iz];
    return NormalTail();
}

float ZigguratRandom::NormalTail() {
    for (;;) {
        float x = static_cast<float>(m_hz) * m_wn[m_iz];
        if (m_iz == 0) {
            float y;
            do {
                x = static_cast<float>(-std::log(static_cast<double>(m_shr.NextUniform())) * kInverseTailStart);
                y = static_cast<float>(-std::log(static_cast<double>(m_shr.NextUniform())));
            } while (y + y < x * x);
            return m_hz > 0 ? kTailStart + x : -kTailStart - x;
        }
        const float wedge = m_fn[m_iz] + m_shr.NextUniform() * (m_fn[m_iz - 1] - m_fn[m_iz]);
        if (static_cast<double>(wedge) < std::exp(-0.5 * static_cast<double>(x) * x))
            return x;
        m_hz = static_cast<int32_t>(m_shr.Next());
        m_iz = static_cast<uint32_t>(m_hz) & 127u;
        if (Magnitude(m_hz) < m_kn[m_iz])
            return static_cast<float>(m_hz) * m_wn[m_iz];
    }
}

float ZigguratRandom::Normal(float mean, float sigma) {
    ScopedLock lock(m_lock);
    return mean + sigma * Rnor();
}

float ZigguratRandom::Exponential() {
    const uint32_t jz = m_shr.Next();
    m_iz = jz & 255u;
    if (jz < m_ke[m_iz])
        return static_cast<float>(jz) * m_we[m_iz];
    return ExponentialTail(jz);
}

float ZigguratRandom::ExponentialTail(uint32_t jz) {
    for (;;) {
        if (m_iz == 0)
            return static_cast<float>(kExpBase - std::log(static_cast<double>(m_shr.NextUniform())));
        const float x = static_cast<float>(jz) * m_we[m_iz];
        const float wedge = m_fe[m_iz] + m_shr.NextUniform() * (m_fe[m_iz - 1] - m_fe[m_iz]);
        if (static_cast<double>(wedge) < std::exp(-static_cast<double>(x)))
            return x;
        jz = m_shr.Next();
        m_iz = jz & 255u;
        if (jz < m_ke[m_iz])
            return static_cast<float>(jz) * m_we[m_iz];
    }
}

} // namespace Kestle
