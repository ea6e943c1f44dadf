#pragma once
// Kernel and user time the process has used so far.

#include <cstdint>

namespace Platform {

// Both times in 100-nanosecond units; false when the system cannot tell.
bool GetProcessTimes(uint64_t* kernel100ns, uint64_t* user100ns);

} // namespace Platform
