#include "system/math/lcgrandom.h"

#include "kestle/memory/memallochelper.h"
#include "kestle/thread/timing.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace Math {

namespace {

std::atomic<LcgRandom*> g_globalRandom{nullptr};

// The float nearest below 1.
float BelowOne() {
    constexpr uint32_t kBits = 0x3F7FFFFFu;
    float r;
    std::memcpy(&r, &kBits, sizeof r);
    return r;
}

} // namespace

LcgRandom::LcgRandom(uint32_t seed) : m_seed(seed ? seed : MillisecondClock()) {}

float LcgRandom::ToUnitFloat(uint32_t seed) {
    // Exact in double; the values from 0x0FFFFFF8 up round to 1.0f and are kept below 1.
    const float u = static_cast<float>(static_cast<double>(seed & kLowBits) * 0x1p-28);
    return u < 1.0f ? u : BelowOne();
}

uint32_t LcgRandom::GetSeed() const {
    return std::atomic_ref<const uint32_t>(m_seed).load(std::memory_order_relaxed);
}

void LcgRandom::SetSeed(uint32_t seed) { std::atomic_ref<uint32_t>(m_seed).store(seed, std::memory_order_relaxed); }

uint32_t LcgRandom::Next() {
    std::atomic_ref<uint32_t> seed(m_seed);
    uint32_t old = seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = Step(old);
    } while (!seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

float LcgRandom::FloatRange(float min, float max) {
    const float r = min + (max - min) * UnitFloat();
    if (min < max && r >= max)
        return std::nextafter(max, min);
    return r;
}

int32_t LcgRandom::IntRange(int32_t min, int32_t max) {
    if (min == max)
        return min;
    // In 64 bits so that a wide range cannot overflow; the remainder truncates as in 32.
    const int64_t range = static_cast<int64_t>(max) - min;
    const int64_t low = static_cast<int64_t>(Next() & kLowBits);
    return static_cast<int32_t>(min + low % range);
}

uint32_t MillisecondClock() {
    const uint64_t frequency = Kestle::GetPerformanceFrequency();
    if (frequency == 0)
        return 0;
    const uint64_t counter = Kestle::GetPerformanceCounter();
    return static_cast<uint32_t>(counter / frequency * 1000 + counter % frequency * 1000 / frequency);
}

bool CreateGlobalRandom() {
    LcgRandom* r = System::Memory::NewObject<LcgRandom>(System::Memory::DefaultHeap, 0u);
    if (!r)
        return false;
    g_globalRandom.store(r, std::memory_order_release);
    const uint32_t counter = static_cast<uint32_t>(Kestle::GetPerformanceCounter());
    r->SetSeed(counter ? counter : MillisecondClock());
    return true;
}

void DestroyGlobalRandom() {
    LcgRandom* r = g_globalRandom.exchange(nullptr, std::memory_order_acq_rel);
    System::Memory::DeleteObject(r);
}

LcgRandom* GetGlobalRandom() { return g_globalRandom.load(std::memory_order_acquire); }

float RandomUnitFloat() { return GetGlobalRandom()->UnitFloat(); }

float RandomFloatRange(float min, float max) { return GetGlobalRandom()->FloatRange(min, max); }

int32_t RandomIntRange(int32_t min, int32_t max) { return GetGlobalRandom()->IntRange(min, max); }

} // namespace Math
