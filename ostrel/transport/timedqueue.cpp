#include "ostrel/transport/timedqueue.h"

#include "ostrel/core/buffer.h"

namespace Ostrel {

NetworkPacket::NetworkPacket(Buffer* buffer_, const InetAddress& address_, uint64_t due_)
    : buffer(buffer_), address(address_), due(due_) {
    if (buffer)
        buffer->AcquireRef();
}

NetworkPacket::NetworkPacket(const NetworkPacket& other) : buffer(other.buffer), address(other.address), due(other.due) {
    if (buffer)
        buffer->AcquireRef();
}

NetworkPacket& NetworkPacket::operator=(const NetworkPacket& other) {
    if (this == &other)
        return *this;
    if (other.buffer)
        other.buffer->AcquireRef();
    if (buffer)
        buffer->ReleaseRef();
    buffer = other.buffer;
    address = other.address;
    due = other.due;
    return *this;
}

NetworkPacket::~NetworkPacket() {
    if (buffer)
        buffer->ReleaseRef();
}

TimedQueue::~TimedQueue() = default;

void TimedQueue::Insert(const NetworkPacket& packet, uint64_t due) {
    auto position = m_packets.end();
    while (position != m_packets.begin()) {
        auto previous = std::prev(position);
        if (previous->due <= due)
            break;
        position = previous;
    }
    auto placed = m_packets.insert(position, packet);
    placed->due = due;
    ++m_count;
}

void TimedQueue::Push(const NetworkPacket& packet, uint64_t time) { Insert(packet, time); }

bool TimedQueue::HasReady(uint64_t now) const { return !m_packets.empty() && m_packets.front().due <= now; }

bool TimedQueue::Front(NetworkPacket& out) const {
    if (m_packets.empty())
        return false;
    out = m_packets.front();
    return true;
}

void TimedQueue::RemoveFirst() {
    if (m_packets.empty())
        return;
    m_packets.pop_front();
    --m_count;
}

} // namespace Ostrel
