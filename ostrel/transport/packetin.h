#pragma once
// A packet read from a datagram. Parse checks every field against the bytes left, the
// checksum before anything is decrypted, and inflates only through the capped engine.

#include "ostrel/transport/packet.h"

#include <cstdint>

namespace Ostrel {

class ByteStream;

class PacketIn : public Packet {
public:
    static constexpr uint32_t kPayloadCapacity = 1024;
    // The transport's code of a payload that did not decompress.
    static constexpr uint32_t kDecompressionFailure = 0x8005000C;

    PacketIn();
    ~PacketIn() override = default;

    // Reads one packet from the stream's position (the peer address is set before). On
    // success *endPosition (when given) is the offset just past this packet's checksum,
    // where a bundled next packet starts. The stream's content is never changed.
    bool Parse(ByteStream& stream, uint32_t* endPosition);

protected:
    bool IsOutgoing() const override { return false; }
};

} // namespace Ostrel
