#include "app/timebase.h"

#include "kestle/thread/timing.h"

namespace System {

namespace {

TimeBase g_timeBase = {};

} // namespace

void InitTimeBase() {
    const uint64_t frequency = Kestle::GetPerformanceFrequency();
    g_timeBase.ticksPerSecond = frequency;
    g_timeBase.ticksPerMillisecond = frequency / 1000;
    g_timeBase.ticksPerMicrosecond = frequency / 1000000;
    g_timeBase.frameTicksPerSecond = g_timeBase.ticksPerSecond;
    g_timeBase.frameTicksPerMillisecond = g_timeBase.ticksPerMillisecond;
}

const TimeBase& GetTimeBase() { return g_timeBase; }

uint64_t GetTicksPerMillisecond() { return g_timeBase.ticksPerMillisecond; }

} // namespace System
