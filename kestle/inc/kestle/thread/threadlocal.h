#pragma once
// The engine's 32 thread-local words: every thread has its own, all 0 when it starts.
// Position 0 is the thread's role. Subsystems reserve positions at start-up, each with
// an optional clean-up function that role threads call when their body ends.

#include <cstdint>

namespace System {

class ThreadLocal {
public:
    static constexpr uint32_t kWordCount = 32;
    using Cleanup = int32_t (*)();

    // False when the position is taken (the clean-up is not stored) or out of range.
    static bool Reserve(uint32_t position, Cleanup cleanup);
    static bool IsReserved(uint32_t position);
    // Clears every reserved flag and clean-up.
    static void ResetReservations();

    // The calling thread's word; positions from kWordCount on read 0 and are not written.
    static uintptr_t Get(uint32_t position);
    static void Set(uint32_t position, uintptr_t value);

    // Calls every position's clean-up in position order; returns the result of the
    // one at position 31, or 0 when it has none.
    static int32_t RunCleanups();
};

} // namespace System
