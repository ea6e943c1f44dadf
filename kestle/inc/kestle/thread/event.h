#pragma once
// An event: manual-reset (stays set until Reset) or auto-reset (releases exactly
// one waiter per Set).

#include "kestle/thread/handle.h"

#include <cstdint>

namespace Kestle {

class Event : public Handle {
public:
    bool Create(bool initialState, bool autoReset);
    bool Set();
    bool Reset();
    // Releases the threads waiting now (one for an auto-reset event) and leaves
    // the event clear.
    bool Pulse();
    void Wait();
    bool WaitTimeout(uint32_t milliseconds);
    // Zero time-out wait; on an auto-reset event a true answer consumes the signal.
    bool IsSignalled();
};

} // namespace Kestle
