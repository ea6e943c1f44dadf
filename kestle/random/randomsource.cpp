#include "kestle/random/randomsource.h"

#include "kestle/thread/timing.h"

#include <atomic>

namespace Kestle {

namespace {

std::atomic<RandomSource*> g_randomSource{nullptr};

} // namespace

RandomSource::RandomSource() : m_subtractive(0), m_ziggurat(&m_zigguratLock) {
    m_ziggurat.Seed(static_cast<uint32_t>(GetTime()));
}

RandomSource* GetRandomSource() { return g_randomSource.load(std::memory_order_acquire); }

void SetRandomSource(RandomSource* source) { g_randomSource.store(source, std::memory_order_release); }

float RandomRange(float a, float b) { return GetRandomSource()->Subtractive().Range(a, b); }

} // namespace Kestle
