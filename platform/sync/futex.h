#pragma once
// Sleeping on a 32-bit word: the building block of the platform's locks, events
// and semaphores.

#include <atomic>
#include <cstdint>

namespace Platform::Sync {

// Sleeps while *word equals expected, at most timeoutMs milliseconds (-1: no limit).
// Returns false on time-out; wake-ups may be spurious, callers re-test.
bool FutexWait(std::atomic<uint32_t>* word, uint32_t expected, int64_t timeoutMs);
void FutexWake(std::atomic<uint32_t>* word, uint32_t count);
void FutexWakeAll(std::atomic<uint32_t>* word);

inline void CpuRelax() { __builtin_ia32_pause(); }

} // namespace Platform::Sync
