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

    static constexpr uint32_t kInitialFlags = 0x80;

    // Counter indices beyond the block do nothing (and read 0); bit numbers are taken modulo 32.
    void Increment(uint32_t index);
    void Reset(uint32_t index);
    uint32_t Get(uint32_t index) const;
    void SetFlag(uint32_t bit);
    void ClearFlag(uint32_t bit);
    bool TestFlag(uint32_t bit) const;
    void ResetAll();

    std::atomic<uint32_t> counters[kCount] = {};
    std::atomic<uint32_t> flags{kInitialFlags};
};

void CreateBadEvents();
void DestroyBadEvents();
BadEvents* GetBadEvents();
// Nothing without a block or for an index beyond the counters.
void CountBadEvent(uint32_t index);
uint32_t GetBadEventCount(uint32_t index);
// Bit 1 of the block's flag word; true when no block exists.
bool IsBadEventFlag1Set();

} // namespace Ostrel
