#include "engine/event/eventseed.h"

#include "engine/event/channel.h"
#include "engine/event/event.h"
#include "engine/event/eventdesc.h"
#include "engine/event/eventtemporaries.h"
#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "sound/eventlistener.h"

#include <cmath>

constinit ClassDescriptor EventSeedLinkData::s_classDescriptor =
    Engine::DescribeValueClass<EventSeedLinkData>("EventSeedLinkData");
void EventSeedLinkData::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {
// Classes with abstract operations: no factory.
template <typename T>
constexpr ClassDescriptor DescribeAbstract(const char* name, ClassID base) {
    ClassDescriptor d = Engine::DescribeClass<Object>(name, base, ClassDescriptor::kAbstract);
    d.classID = T::kClassID;
    d.objectSize = uint32_t(sizeof(T));
    return d;
}
} // namespace

constinit ClassDescriptor EventSeed::s_classDescriptor = DescribeAbstract<EventSeed>("EventSeed", Object::kClassID);
void EventSeed::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor TargetedEventSeed::s_classDescriptor =
    Engine::DescribeClass<TargetedEventSeed>("TargetedEventSeed", EventSeed::kClassID);
void TargetedEventSeed::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor SenderOverrideBroadcastingEventSeed::s_classDescriptor =
    DescribeAbstract<SenderOverrideBroadcastingEventSeed>("SenderOverrideBroadcastingEventSeed", EventSeed::kClassID);
void SenderOverrideBroadcastingEventSeed::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

EventSeedLinkData* EventSeedLinkData::Clone(EventSeedLinkData* destination) const {
    if (!destination)
        destination = new EventSeedLinkData();
    *destination = *this;
    return destination;
}

void EventSeedLinkData::LoadBody(void* object, BinaryStream* stream) {
    auto* data = static_cast<EventSeedLinkData*>(object);
    uint8_t flag = 0;
    if (stream->ReadValue(data->LinkID) && stream->ReadValue(data->Weight) && stream->ReadValue(flag))
        data->Flag = flag != 0;
}

EventSeed::~EventSeed() {
    Object::Delete(EventTemplate);
    delete LinkData;
}

void EventSeed::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    ManagedObject* loaded = EventTemplate;
    const bool ok = stream->ReadObjectPtr(&loaded);
    if (loaded && !loaded->IsKindOfID(Event::kClassID)) {
        if (loaded != EventTemplate)
            Object::Delete(loaded);
        stream->MarkFailed();
        return;
    }
    if (loaded != EventTemplate)
        m_ownsTemplate = false;
    EventTemplate = static_cast<Event*>(loaded);
    uint8_t seedFlag = 1;
    if (!ok || !stream->ReadValue(Delay) || !stream->ReadValue(seedFlag))
        return;
    SeedFlag = seedFlag != 0;
    if (!LinkData)
        LinkData = new EventSeedLinkData();
    stream->ReadTypedObject(&EventSeedLinkData::LoadBody, LinkData);
}

void EventSeed::CloneSeedPart(EventSeed* copy) const {
    Object::Delete(copy->EventTemplate);
    copy->EventTemplate = EventTemplate ? static_cast<Event*>(EventTemplate->Clone(nullptr)) : nullptr;
    copy->m_ownsTemplate = copy->EventTemplate != nullptr;
    copy->Delay = Delay;
    copy->SeedFlag = SeedFlag;
    delete copy->LinkData;
    copy->LinkData = LinkData ? LinkData->Clone(nullptr) : nullptr;
}

// The seed is abstract: a copy needs a destination of a concrete class.
Object* EventSeed::Clone(Object* destination) const {
    if (destination)
        CloneSeedPart(static_cast<EventSeed*>(destination));
    return destination;
}

void EventSeed::Detach() {
    if (EventTemplate)
        EventTemplate->Detach();
}

void EventSeed::InitFromDesc(const EventDesc* description) {
    if (!description)
        return;
    Delay = description->Delay;
    SeedFlag = description->GetSeedFlag();
    Object::Delete(EventTemplate);
    EventTemplate = description->EventTemplate ? static_cast<Event*>(description->EventTemplate->Clone(nullptr)) : nullptr;
    m_ownsTemplate = EventTemplate != nullptr;
    delete LinkData;
    LinkData = nullptr;
    if (description->LinkData) {
        LinkData = new EventSeedLinkData();
        LinkData->LinkID = description->LinkData->LinkID;
        LinkData->Weight = description->LinkData->Weight;
        LinkData->Flag = description->LinkData->Flag;
    }
}

void EventSeed::AdoptTemplate(Event* eventTemplate) {
    if (m_ownsTemplate && EventTemplate != eventTemplate)
        Object::Delete(EventTemplate);
    EventTemplate = eventTemplate;
    m_ownsTemplate = eventTemplate != nullptr;
}

uint32_t EventSeed::DelayMilliseconds(float delay) {
    if (!(delay > 0.0f))
        return 0;
    // Saturates rather than overflowing the 32-bit milliseconds.
    const double whole = std::floor(double(delay));
    return whole >= 4294967.0 ? 4294967000u : uint32_t(whole) * 1000u;
}

Event* EventSeed::MakeCopy(ManagedObject* sender) const {
    if (!EventTemplate)
        return nullptr;
    Event* copy = EventTemporaries::DuplicateEvent(EventTemplate);
    if (copy)
        copy->SetSender(sender);
    return copy;
}

void EventSeed::SendTo(ManagedObject* sender, EventListener* receiver, bool immediate) {
    Event* copy = MakeCopy(sender);
    if (!copy || !receiver)
        return;
    if (immediate)
        copy->Send(receiver);
    else if (Delay > 0.0f)
        copy->PostByHandleDelayed(receiver, DelayMilliseconds(Delay));
    else
        copy->PostByHandle(receiver);
}

void EventSeed::Send(ManagedObject* sender, ManagedObject* target, bool immediate) {
    if (!EventTemplate)
        return;
    SendTo(sender, ResolveReceiver(target, EventTemplate), immediate);
}

EventListener* EventSeed::ResolveReceiver(ManagedObject* object, const Event* eventTemplate) {
    if (!object)
        return nullptr;
    if (object->IsKindOfID(Entity::kClassID))
        return eventTemplate ? eventTemplate->GetReceiver(static_cast<Entity*>(object)) : nullptr;
    // Only a listener can stand for itself.
    return object->IsKindOfID(EventListener::kClassID) ? static_cast<EventListener*>(object) : nullptr;
}

Object* TargetedEventSeed::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<TargetedEventSeed*>(destination)
                             : static_cast<TargetedEventSeed*>(Engine::CreateInstance<TargetedEventSeed>(0, nullptr));
    if (copy) {
        CloneSeedPart(copy);
        copy->Target = Target;
    }
    return copy;
}

void TargetedEventSeed::Emit(void*, ManagedObject* sender, ManagedObject*) {
    ManagedObject* target = Target.Get();
    if (target && EventTemplate)
        SendTo(sender, ResolveReceiver(target, EventTemplate), true);
}

void TargetedEventSeed::InitFromDesc(const EventDesc* description) {
    EventSeed::InitFromDesc(description);
    if (description)
        Target = description->GetTargetEntity();
}

void SenderOverrideBroadcastingEventSeed::CloneBroadcastPart(SenderOverrideBroadcastingEventSeed* copy) const {
    CloneSeedPart(copy);
    copy->Mode = Mode;
    copy->Sender = Sender;
}

void SenderOverrideBroadcastingEventSeed::Emit(void* context, ManagedObject* self, ManagedObject* activator) {
    ManagedObject* sender = nullptr;
    switch (Mode) {
    case CommunicationMode_SendToSelf:
        sender = self && self->IsKindOfID(Entity::kClassID) ? self : nullptr;
        break;
    case CommunicationMode_SendToTarget:
        sender = Sender.Get();
        break;
    case CommunicationMode_SendToActivator:
        sender = activator && activator->IsKindOfID(Entity::kClassID) ? activator : nullptr;
        break;
    }
    if (!sender)
        return;
    Channel* channel = GetChannel(context);
    Event* copy = MakeCopy(sender);
    if (!copy)
        return;
    if (Delay > 0.0f)
        copy->PostWithArgument(channel, DelayMilliseconds(Delay));
    else
        copy->Post(channel);
}

void SenderOverrideBroadcastingEventSeed::InitFromDesc(const EventDesc* description) {
    EventSeed::InitFromDesc(description);
    if (!description)
        return;
    Sender = description->GetTargetEntity();
    switch (description->GetCommunicationMode()) {
    case EventDesc::CommunicationMode_SendToTarget:
        Mode = CommunicationMode_SendToTarget;
        break;
    case EventDesc::CommunicationMode_CodeSpecific:
        Mode = CommunicationMode_SendToActivator;
        break;
    default:
        Mode = CommunicationMode_SendToSelf;
        break;
    }
}
