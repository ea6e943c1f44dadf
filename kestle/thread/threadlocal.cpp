#include "kestle/thread/threadlocal.h"

#include <atomic>

namespace System {

namespace {

// Written during start-up, before the threads that read it exist.
struct Reservation {
    std::atomic<bool> reserved;
    std::atomic<ThreadLocal::Cleanup> cleanup;
};
Reservation g_reservations[ThreadLocal::kWordCount];

thread_local uintptr_t t_words[ThreadLocal::kWordCount];

} // namespace

bool ThreadLocal::Reserve(uint32_t position, Cleanup cleanup) {
    if (position >= kWordCount || g_reservations[position].reserved.load(std::memory_order_acquire))
        return false;
    g_reservations[position].cleanup.store(cleanup, std::memory_order_relaxed);
    g_reservations[position].reserved.store(true, std::memory_order_release);
    return true;
}

bool ThreadLocal::IsReserved(uint32_t position) {
    return position < kWordCount && g_reservations[position].reserved.load(std::memory_order_acquire);
}

void ThreadLocal::ResetReservations() {
    // The clean-ups go too: a position nobody holds must not call its last owner.
    for (Reservation& r : g_reservations) {
        r.reserved.store(false, std::memory_order_release);
        r.cleanup.store(nullptr, std::memory_order_release);
    }
}

uintptr_t ThreadLocal::Get(uint32_t position) { return position < kWordCount ? t_words[position] : 0; }

void ThreadLocal::Set(uint32_t position, uintptr_t value) {
    if (position < kWordCount)
        t_words[position] = value;
}

int32_t ThreadLocal::RunCleanups() {
    int32_t result = 0;
    for (uint32_t i = 0; i < kWordCount; ++i) {
        Cleanup cleanup = g_reservations[i].cleanup.load(std::memory_order_acquire);
        int32_t r = cleanup != nullptr ? cleanup() : 0;
        if (i == kWordCount - 1)
            result = r;
    }
    return result;
}

} // namespace System
