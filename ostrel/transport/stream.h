#pragma once
// A stream of the transport, addressed by a stream type (the high nibble of a VPort) and
// a port. Types 1 to 8 are in use; their names are the table of GetStreamTypeName.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class Packet;

class Stream : public RootObject {
public:
    enum Type : int32_t {
        kDO = 1,
        kQN = 2,
        kQNSec = 3,
        kSBMGMT = 4,
        kNAT = 5,
        kSessionDiscovery = 6,
        kNATEcho = 7,
        kRouting = 8,
    };
    static constexpr int32_t kHighestType = 8;

    // A type above 8 is kept but logged at level Fatal.
    explicit Stream(int32_t streamType);
    ~Stream() override = default;

    // True when the stream takes the packet (and its reference); false leaves it to the caller.
    virtual bool DeliverPacket(uint16_t localUdpPort, uint8_t sourcePort, Packet* packet) = 0;
    // Periodic work of the transport's loop.
    virtual void Service() = 0;

    int32_t GetStreamType() const { return m_streamType; }

private:
    int32_t m_streamType;
};

// "DO" ... "Routing"; "Unknown!" for any other value.
const char* GetStreamTypeName(int32_t streamType);

} // namespace Ostrel
