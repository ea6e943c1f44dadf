#pragma once
// Events: small reflected objects delivered to listeners at once (sent) or
// through the event manager (posted, delivered in the frame's event dispatch).

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Channel;
class Entity;
class EventListener;

// Managed so that fast load can create event templates by class.
class Event : public ManagedObject {
    KV_REFLECTED_CLASS(Event)

public:
    Event() = default;
    Event(const Event& other) : ManagedObject(), m_sender(other.m_sender) {}
    ~Event() override = default;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    // A heap copy of this event's class part; free it with Object::Delete.
    virtual Event* Duplicate() const;
    // The listener that stands for the entity: its listener component's.
    virtual EventListener* GetReceiver(Entity* entity) const;

    const Handle& GetSender() const { return m_sender; }
    void SetSender(ManagedObject* sender) { m_sender = Handle(sender); }
    void SetSenderHandle(const Handle& sender) { m_sender = sender; }

    void Post(Channel* channel);
    void PostByHandle(EventListener* listener);
    void PostToTarget(Entity* entity);
    void PostToListenerArray(const SmallArray<EventListener*>& listeners);
    void PostWithArgument(Channel* channel, uint32_t milliseconds);
    void PostByHandleDelayed(EventListener* listener, uint32_t milliseconds);
    void PostToTargetDelayed(Entity* entity, uint32_t milliseconds);
    void PostToEntities(const SmallArray<Entity*>& entities);
    void Send(EventListener* listener);
    void SendToListenerArray(const SmallArray<EventListener*>& listeners);
    void SendToListeners(Channel* channel);
    void SendToTarget(Entity* entity);
    void SendToEntities(const SmallArray<Entity*>& entities);

    // Generation of the temporaries set the event was made in; 0 when not a temporary.
    uint32_t GetTemporaryGeneration() const { return m_temporaryGeneration; }
    void SetTemporaryGeneration(uint32_t generation) { m_temporaryGeneration = generation; }

private:
    Handle m_sender;
    uint32_t m_temporaryGeneration = 0;
};

// Posts, delivered by the dispatch. Records do not own their event.
class PostRecord {
public:
    explicit PostRecord(Event* event) : m_event(event) {}
    virtual ~PostRecord() = default;
    // 1, or the number of receivers.
    virtual int32_t Dispatch() = 0;
    Event* GetEvent() const { return m_event; }
    void SetEvent(Event* event) { m_event = event; }
    // Posted by a delayed handler of the dispatching thread: dropped undelivered.
    bool discard = false;

private:
    Event* m_event;
};

class ListenerPost : public PostRecord {
public:
    ListenerPost(Event* event, EventListener* listener);
    int32_t Dispatch() override;

private:
    Handle m_listener;
};

class ChannelPost : public PostRecord {
public:
    ChannelPost(Event* event, Channel* channel);
    int32_t Dispatch() override;

private:
    Handle m_channel;
};

class ListenerArrayPost : public PostRecord {
public:
    ListenerArrayPost(Event* event, const SmallArray<EventListener*>& listeners);
    int32_t Dispatch() override;

private:
    SmallArray<Handle> m_listeners;
};

struct DelayedPost {
    static constexpr uint8_t kToListener = 0;
    static constexpr uint8_t kToChannel = 1;

    uint64_t startTick = 0;
    uint64_t endTick = 0;
    uint64_t pausedTick = 0;  // 0: not paused
    bool running = false;
    Handle listener;
    Handle channel;
    uint8_t kind = kToListener;
    Event* event = nullptr;  // owned copy
};
