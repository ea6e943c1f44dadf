#pragma once
// The 13 traffic counters of a transport, updated by index at the current time.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class PerfCounter;

class TransportCounters : public RootObject {
public:
    enum Index : uint32_t {
        kBitsSent = 0,
        kBitsReceived,
        kPacketsSent,
        kPacketsReceived,
        kPacketsLost,
        kUnreliablePacketsXmit,
        kReliablePacketsXmit,
        kReliablePacketsRexmit,
        kRoutedPacketsXmit,
        kRoutedBitsXmit,
        kForwardedPacketsXmit,
        kForwardedBitsXmit,
        kOversizedUnreliableSends,
        kCount
    };
    static const char* GetName(uint32_t index);

    TransportCounters();
    ~TransportCounters() override;
    TransportCounters(const TransportCounters&) = delete;
    TransportCounters& operator=(const TransportCounters&) = delete;

    // An index above 12 is ignored.
    void Add(uint32_t index, int32_t amount);
    // None for an index above 12.
    PerfCounter* Get(uint32_t index) const;

private:
    PerfCounter* m_counters[kCount] = {};
};

} // namespace Ostrel
