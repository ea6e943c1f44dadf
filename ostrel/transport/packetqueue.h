#pragma once
// An intrusive queue of packets through their own next and previous links. It holds one
// reference per queued packet and counts them in a named water mark; the lock that guards
// it belongs to its owner (the locked forms take it).

#include "ostrel/core/watermark.h"

#include <cstdint>

namespace Ostrel {

class MutexPrimitive;
class Packet;

class PacketQueue {
public:
    PacketQueue(const char* name, MutexPrimitive* lock);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Ignored when the packet is already linked into a queue.
    void Enqueue(Packet* packet);
    void EnqueueLocked(Packet* packet);
    // Unlinks the packet and releases the queue's reference; answers the packet after it.
    Packet* Remove(Packet* packet);
    void Clear();
    void ClearLocked();
    void Reset();
    void Trace(uint32_t mask) const;

    Packet* GetFirst() const { return m_first; }
    Packet* GetLast() const { return m_last; }
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_first == nullptr; }
    WaterMark& GetWaterMark() { return m_mark; }
    MutexPrimitive* GetLock() const { return m_lock; }

private:
    bool IsLinked(const Packet* packet) const;

    Packet* m_first = nullptr;
    Packet* m_last = nullptr;
    int32_t m_count = 0;
    WaterMark m_mark;
    MutexPrimitive* m_lock;
};

} // namespace Ostrel
