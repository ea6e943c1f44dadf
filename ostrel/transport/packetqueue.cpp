#include "ostrel/transport/packetqueue.h"

#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/packet.h"

namespace Ostrel {

PacketQueue::PacketQueue(const char* name, MutexPrimitive* lock) : m_mark(name, true, 0, ""), m_lock(lock) {}

PacketQueue::~PacketQueue() { Clear(); }

bool PacketQueue::IsLinked(const Packet* packet) const {
    return packet->m_next != nullptr || packet->m_previous != nullptr || m_first == packet;
}

void PacketQueue::Enqueue(Packet* packet) {
    if (packet == nullptr || IsLinked(packet))
        return;
    packet->AcquireRef();
    m_mark.Add(1);
    packet->m_previous = m_last;
    packet->m_next = nullptr;
    if (m_last != nullptr)
        m_last->m_next = packet;
    else
        m_first = packet;
    m_last = packet;
    ++m_count;
    packet->SetQueuedTime(Time::Now());
}

void PacketQueue::EnqueueLocked(Packet* packet) {
    if (m_lock == nullptr) {
        Enqueue(packet);
        return;
    }
    ScopedCS hold(*m_lock);
    Enqueue(packet);
}

Packet* PacketQueue::Remove(Packet* packet) {
    Packet* next = packet->m_next;
    if (packet->m_previous != nullptr)
        packet->m_previous->m_next = next;
    else
        m_first = next;
    if (next != nullptr)
        next->m_previous = packet->m_previous;
    else
        m_last = packet->m_previous;
    packet->m_next = nullptr;
    packet->m_previous = nullptr;
    --m_count;
    packet->SetQueuedTime(Time());
    m_mark.Subtract(1);
    packet->ReleaseRef();
    return next;
}

void PacketQueue::Clear() {
    Packet* packet = m_first;
    while (packet != nullptr)
        packet = Remove(packet);
}

void PacketQueue::ClearLocked() {
    if (m_lock == nullptr) {
        Clear();
        return;
    }
    ScopedCS hold(*m_lock);
    Clear();
}

void PacketQueue::Reset() {
    Clear();
    m_mark.Reset();
}

void PacketQueue::Trace(uint32_t mask) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(mask))
        return;
    trace->Print("%s content:", m_mark.GetName().CStr());
    for (const Packet* packet = m_first; packet != nullptr; packet = packet->m_next)
        packet->Dump(mask);
}

} // namespace Ostrel
