#pragma once
// Counters of unusual but tolerated events (an obsolete entry used, a host-name lookup),
// kept once a counter block has been created.

#include <atomic>
#include <cstdint>

namespace Ostrel {

struct BadEvents {
    static constexpr uint32_t kCount = 9;
    static constexpr uint32_t kObsoleteApi = 3;
    static constexpr uint32_t kHostNameLookup = 7;

    std::atomic<uint32_t> counters[kCount] = {};
    uint32_t flags = 0x80;
};

void CreateBadEvents();
void DestroyBadEvents();
BadEvents* GetBadEvents();
// Nothing without a block or for an index beyond the counters.
void CountBadEvent(uint32_t index);
uint32_t GetBadEventCount(uint32_t index);

} // namespace Ostrel
