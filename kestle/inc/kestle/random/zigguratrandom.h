#pragma once
// Marsaglia and Tsang's ziggurat method (2000) for normal and exponential variates,
// driven by SHR3, with the published constants and tables.

#include "kestle/random/xorshiftrandom.h"

#include <cstdint>

namespace Kestle {

class CriticalSection;

class ZigguratRandom {
public:
    // The lock guards seeding and normal draws; the generator does not own it. A seed
    // of 0 is replaced by the calendar time in seconds.
    ZigguratRandom(CriticalSection* lock, uint32_t seed);
    // Unseeded: the owner calls Seed once its lock exists.
    explicit ZigguratRandom(CriticalSection* lock) : m_lock(lock) {}
    ZigguratRandom(const ZigguratRandom&) = delete;
    ZigguratRandom& operator=(const ZigguratRandom&) = delete;

    // XORs the seed into the state and builds the tables.
    void Seed(uint32_t seed);
    bool IsSeeded() const { return m_seeded != 0; }

    // mean + sigma × RNOR, under the lock.
    float Normal(float mean, float sigma);
    // REXP (rate 1); the caller serialises.
    float Exponential();

    // Table access for tests and tools.
    uint32_t Kn(int i) const { return m_kn[i]; }
    uint32_t Ke(int i) const { return m_ke[i]; }
    float Wn(int i) const { return m_wn[i]; }
    float Fn(int i) const { return m_fn[i]; }
    float We(int i) const { return m_we[i]; }
    float Fe(int i) const { return m_fe[i]; }

private:
    float Rnor();
    float NormalTail();
    // jz: the draw that missed the fast test.
    float ExponentialTail(uint32_t jz);

    uint8_t m_seeded = 0;
    XorShiftRandom m_shr;
    int32_t m_hz = 0;
    uint32_t m_iz = 0;
    uint32_t m_kn[128] = {};
    uint32_t m_ke[256] = {};
    float m_wn[128] = {};
    float m_fn[128] = {};
    float m_we[256] = {};
    float m_fe[256] = {};
    CriticalSection* m_lock;
};

} // namespace Kestle
