#pragma once
// A counted semaphore with a maximum count.

#include "kestle/thread/handle.h"

#include <cstdint>

namespace Kestle {

class Semaphore : public Handle {
public:
    bool Create(int32_t initialCount, int32_t maximumCount);
    void Wait();
    bool WaitTimeout(uint32_t milliseconds);
    // False (nothing released) when the count would pass the maximum.
    bool Release();
    // True only when a count was taken.
    bool TryWait();
};

} // namespace Kestle
