#pragma once
// System group numbers for queries: two bodies of the same non-zero group never
// collide, so each running query takes a number of its own and gives it back. The
// pool guards itself; Allocate and Free may be called from any thread.

#include "kestle/thread/criticalsection.h"

#include <cstdint>
#include <vector>

class SystemGroupPool {
public:
    // The counter starts at 1: group 0 means "no group" to the filter.
    SystemGroupPool() = default;
    SystemGroupPool(const SystemGroupPool&) = delete;
    SystemGroupPool& operator=(const SystemGroupPool&) = delete;

    // The last returned number, else the counter's value (then incremented).
    uint16_t Allocate();
    void Free(uint16_t number);

    // Snapshots for tests and diagnostics.
    std::vector<uint16_t> GetFreeNumbers();
    uint16_t GetCounter();

private:
    Kestle::CriticalSection m_section;
    std::vector<uint16_t> m_free;
    uint16_t m_counter = 1;
};
