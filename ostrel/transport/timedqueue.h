#pragma once
// The queue of the network emulator's stages: datagrams ordered by the time they are due,
// equal due times in arrival order. Each queued datagram holds one buffer reference.

#include "ostrel/core/rootobject.h"
#include "ostrel/transport/inetaddress.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class Buffer;

struct NetworkPacket {
    NetworkPacket() = default;
    // Takes a reference to the buffer.
    NetworkPacket(Buffer* buffer, const InetAddress& address, uint64_t due);
    NetworkPacket(const NetworkPacket& other);
    NetworkPacket& operator=(const NetworkPacket& other);
    ~NetworkPacket();

    Buffer* buffer = nullptr;
    InetAddress address;
    uint64_t due = 0;
};

class TimedQueue : public RootObject {
public:
    TimedQueue() = default;
    ~TimedQueue() override;
    TimedQueue(const TimedQueue&) = delete;
    TimedQueue& operator=(const TimedQueue&) = delete;

    // Queued after every packet due at or before `time`; the packet's own due is replaced.
    virtual void Push(const NetworkPacket& packet, uint64_t time);
    virtual bool HasReady(uint64_t now) const;
    // A copy of the first packet (holding its own buffer reference); false when empty.
    virtual bool Front(NetworkPacket& out) const;
    virtual void RemoveFirst();

    uint32_t GetCount() const { return m_count; }
    const std::list<NetworkPacket>& GetPackets() const { return m_packets; }

protected:
    void Insert(const NetworkPacket& packet, uint64_t due);

private:
    std::list<NetworkPacket> m_packets;
    uint32_t m_count = 0;
};

} // namespace Ostrel
