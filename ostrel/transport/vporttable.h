#pragma once
// The streams of one transport by VPort (stream type in the high nibble, port 0-15 in the
// low nibble), kept in ascending VPort order. Streams are not owned.

#include <cstdint>
#include <vector>

namespace Ostrel {

class Buffer;
class InetAddress;
class Packet;
class StationURL;
class Stream;

class VPortTable {
public:
    // What the table asks of the transport that holds it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // True when a packet interceptor is installed.
        virtual bool HasPacketInterceptor() { return false; }
        // The interceptor may rewrite the URL's address; true consumes the packet.
        virtual bool InterceptPacket(StationURL&) { return false; }
        // A packet its stream refused; true when it was rejected and logged.
        virtual bool HandleInvalidPacket(Buffer* payload, const InetAddress& peer) = 0;
    };

    static constexpr uint32_t kInitialCapacity = 16;

    VPortTable();
    VPortTable(const VPortTable&) = delete;
    VPortTable& operator=(const VPortTable&) = delete;

    void SetOwner(Owner* owner) { m_owner = owner; }
    Owner* GetOwner() const { return m_owner; }

    Stream* FindStream(uint8_t vport);
    // wantedPort 0 picks the highest free port from 15 down to 1; outPort (may be null)
    // receives the port used.
    bool RegisterStream(Stream* stream, uint8_t wantedPort, uint8_t* outPort);
    bool UnregisterStream(int32_t streamType, uint8_t port);
    // Consumes one reference of an incoming packet.
    void DispatchPacket(Packet* packet);
    void ServiceStreams();
    void Clear();
    uint32_t GetCount();

private:
    struct Entry {
        uint8_t vport;
        Stream* stream;
    };
    std::vector<Entry>::iterator Find(uint8_t vport);
    void TraceInvalidVPort(uint8_t vport);

    std::vector<Entry> m_entries;
    Owner* m_owner = nullptr;
};

} // namespace Ostrel
