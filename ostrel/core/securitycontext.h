#pragma once
// Which principal and connection a thread is serving: a per-thread stack whose front is
// the current context. The log header's PID and CID fields read it.

#include "ostrel/core/qallocator.h"
#include "ostrel/core/string.h"
#include "ostrel/core/threadvariable.h"

#include <cstdint>

namespace Ostrel {

struct SecurityContext {
    uint32_t principal = 0;
    uint32_t connection = 0;
    String name;
};

using SecurityContextList = qList<SecurityContext>;
using SecurityContextVariable = ThreadVariable<SecurityContextList>;

// The calling thread's current context read through instance 0's core; 0 when there is
// no core or no context. These are the log header's PID and CID providers.
uint32_t GetCallerPid();
uint32_t GetCallerCid();

} // namespace Ostrel
