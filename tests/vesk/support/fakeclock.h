#pragma once
// A counter clock for the player tests, stepped by hand.

#include "platform/time/time.h"
#include "vesk/system/vesksystem.h"

#include <cstdint>

namespace VeskTest {

// A counter clock the test steps by hand (10 MHz unless told otherwise).
class FakeClock {
public:
    explicit FakeClock(uint64_t frequency = Platform::kCounterFrequency) {
        Value() = 0;
        m_previous = Platform::SetCounterSource(Platform::CounterSource{&Read, frequency});
        Vesk::VeskSystem::ResetCounterFrequency();
    }
    ~FakeClock() {
        Platform::SetCounterSource(m_previous);
        Vesk::VeskSystem::ResetCounterFrequency();
    }
    void Set(uint64_t counter) { Value() = counter; }

private:
    static uint64_t& Value() {
        static uint64_t value = 0;
        return value;
    }
    static uint64_t Read() { return Value(); }
    Platform::CounterSource m_previous;
};

} // namespace VeskTest
