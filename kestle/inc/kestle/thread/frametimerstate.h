#pragma once
// The frame timer's pacing data: one per process, created by the engine's start-up
// and read and written once per frame by the frame timer on the engine loop.

#include <cstdint>

namespace System {

struct FrameTimerState {
    static constexpr uint32_t kPeriodSlots = 10;
    static constexpr uint32_t kHistorySize = 15;

    // Step modes.
    static constexpr uint32_t kModeFixed = 0;    // 1 / fixed rate
    static constexpr uint32_t kModeAdaptive = 1; // a period of the table, chosen by measurements
    static constexpr uint32_t kModeMeasured = 2; // the measured step, at most the first period
    static constexpr uint32_t kModeAverage = 3;  // the mean of the history

    FrameTimerState();

    uint32_t goodFrameCount;
    uint32_t rateIndex;
    uint32_t rateCount;
    // Seconds per frame in order of rising rate; slots from rateCount on are unset.
    float periods[kPeriodSlots];
    float history[kHistorySize];
    uint64_t nextFrameDeadline;
    uint64_t currentCounter;
    uint64_t previousCounter;
    // 10-microsecond units.
    uint64_t totalTime;
    float fixedRate;
    uint32_t mode;
    uint8_t historyPosition;
};

// The one state; null before the engine's start-up and after its shutdown.
FrameTimerState* GetFrameTimerState();
void SetFrameTimerState(FrameTimerState* state);

// For the engine's start-up and shutdown: allocates the state as an object from the
// engine default heap's choice of allocator, constructs and publishes it (the
// pointer stays null when the allocation fails); destroys it, frees it to its owner
// and clears the pointer.
FrameTimerState* CreateFrameTimerState();
void DestroyFrameTimerState();

} // namespace System
