#include "engine/event/event.h"

#include "engine/event/channel.h"
#include "engine/event/eventlistenercomponent.h"
#include "engine/event/eventmanager.h"
#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/world/entity.h"
#include "kestle/thread/scopedlock.h"
#include "sound/eventlistener.h"

constinit ClassDescriptor Event::s_classDescriptor = Engine::DescribeClass<Event>("Event", ManagedObject::kClassID);

void Event::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void Event::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    static_cast<BinaryStream*>(stream)->ReadHandle(&m_sender);
}

Object* Event::Clone(Object* destination) const {
    Event* copy = destination ? static_cast<Event*>(destination)
                              : static_cast<Event*>(Engine::CreateInstance<Event>(0, nullptr));
    if (copy) {
        ManagedObject::Clone(copy);
        copy->m_sender = m_sender;
    }
    return copy;
}

Event* Event::Duplicate() const {
    Event* copy = static_cast<Event*>(Engine::CreateInstance<Event>(0, nullptr));
    if (copy)
        copy->m_sender = m_sender;
    return copy;
}

EventListener* Event::GetReceiver(Entity* entity) const {
    if (!entity)
        return nullptr;
    EventListenerComponent* component = entity->GetEventListenerComponent();
    return component ? component->GetListener() : nullptr;
}

void Event::Post(Channel* channel) {
    if (EventManager* manager = EventManager::Get())
        manager->PostEvent(this, channel);
}

void Event::PostByHandle(EventListener* listener) {
    if (EventManager* manager = EventManager::Get())
        manager->PostEventRecord(this, listener);
}

void Event::PostToTarget(Entity* entity) {
    if (EventListener* receiver = GetReceiver(entity))
        PostByHandle(receiver);
}

void Event::PostToListenerArray(const SmallArray<EventListener*>& listeners) {
    if (EventManager* manager = EventManager::Get())
        manager->PostToListenerArray(this, listeners);
}

void Event::PostWithArgument(Channel* channel, uint32_t milliseconds) {
    if (EventManager* manager = EventManager::Get())
        manager->PostDelayed(this, channel, milliseconds);
}

void Event::PostByHandleDelayed(EventListener* listener, uint32_t milliseconds) {
    if (EventManager* manager = EventManager::Get())
        manager->PostDelayedToListener(this, listener, milliseconds);
}

void Event::PostToTargetDelayed(Entity* entity, uint32_t milliseconds) {
    if (EventListener* receiver = GetReceiver(entity))
        PostByHandleDelayed(receiver, milliseconds);
}

void Event::PostToEntities(const SmallArray<Entity*>& entities) {
    SmallArray<EventListener*> receivers;
    for (uint32_t i = 0; i < entities.GetSize(); ++i)
        if (EventListener* receiver = GetReceiver(entities[i]))
            receivers.PushBack(receiver);
    PostToListenerArray(receivers);
}

void Event::Send(EventListener* listener) {
    Kestle::ScopedLock hold(&EventManager::GetGlobalEventLock());
    EventManager::SendToListener(this, listener);
}

void Event::SendToListenerArray(const SmallArray<EventListener*>& listeners) {
    Kestle::ScopedLock hold(&EventManager::GetGlobalEventLock());
    EventManager::SendToListenerArray(this, listeners);
}

void Event::SendToListeners(Channel* channel) {
    Kestle::ScopedLock hold(&EventManager::GetGlobalEventLock());
    EventManager::SendToChannel(this, channel);
}

void Event::SendToTarget(Entity* entity) {
    if (EventListener* receiver = GetReceiver(entity))
        Send(receiver);
}

void Event::SendToEntities(const SmallArray<Entity*>& entities) {
    SmallArray<EventListener*> receivers;
    for (uint32_t i = 0; i < entities.GetSize(); ++i)
        if (EventListener* receiver = GetReceiver(entities[i]))
            receivers.PushBack(receiver);
    SendToListenerArray(receivers);
}

ListenerPost::ListenerPost(Event* event, EventListener* listener) : PostRecord(event), m_listener(listener) {}

int32_t ListenerPost::Dispatch() {
    if (auto* listener = static_cast<EventListener*>(m_listener.Get()))
        listener->HandleEvent(GetEvent(), false);
    return 1;
}

ChannelPost::ChannelPost(Event* event, Channel* channel) : PostRecord(event), m_channel(channel) {}

int32_t ChannelPost::Dispatch() {
    return int32_t(EventManager::BroadcastQueued(GetEvent(), static_cast<Channel*>(m_channel.Get())));
}

ListenerArrayPost::ListenerArrayPost(Event* event, const SmallArray<EventListener*>& listeners) : PostRecord(event) {
    m_listeners.Reserve(listeners.GetSize());
    for (uint32_t i = 0; i < listeners.GetSize(); ++i)
        m_listeners.PushBack(Handle(listeners[i]));
}

int32_t ListenerArrayPost::Dispatch() {
    for (uint32_t i = 0; i < m_listeners.GetSize(); ++i)
        if (auto* listener = static_cast<EventListener*>(m_listeners[i].Get()))
            listener->HandleEvent(GetEvent(), false);
    return int32_t(m_listeners.GetSize());
}
