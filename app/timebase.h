#pragma once
// The time base: the high-resolution counter's frequency in the units the engine
// uses. Set once by the system's start-up before other threads run; read-only after.

#include <cstdint>

namespace System {

struct TimeBase {
    uint64_t ticksPerSecond;
    uint64_t ticksPerMillisecond;
    uint64_t ticksPerMicrosecond;
    // Copies the frame timer reads.
    uint64_t frameTicksPerSecond;
    uint64_t frameTicksPerMillisecond;
};

// Fills the time base from the counter's frequency (integer divisions).
void InitTimeBase();
const TimeBase& GetTimeBase();
uint64_t GetTicksPerMillisecond();

} // namespace System
