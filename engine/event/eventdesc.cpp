#include "engine/event/eventdesc.h"

#include "engine/event/event.h"
#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmanager.h"
#include "engine/world/entity.h"

constinit ClassDescriptor EventDescLinkData::s_classDescriptor =
    Engine::DescribeValueClass<EventDescLinkData>("EventDescLinkData");
void EventDescLinkData::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor EventDesc::s_classDescriptor = Engine::DescribeValueClass<EventDesc>("EventDesc");
void EventDesc::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor EventData::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<Object>("EventData", Object::kClassID, ClassDescriptor::kAbstract);
    d.classID = EventData::kClassID;
    d.objectSize = uint32_t(sizeof(EventData));
    return d;
}();
void EventData::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void EventDescLinkData::LoadBody(void* object, BinaryStream* stream) {
    auto* data = static_cast<EventDescLinkData*>(object);
    uint8_t flag = 0;
    if (stream->ReadValue(data->LinkID) && stream->ReadValue(data->Weight) && stream->ReadValue(flag))
        data->Flag = flag != 0;
}

EventDesc::~EventDesc() {
    Object::Delete(EventTemplate);
    delete LinkData;
}

bool EventDesc::SetCommunicationMode(uint32_t mode) {
    if (mode > (kModeMask >> kModeShift))
        return false;
    m_flags = uint8_t((m_flags & ~kModeMask) | (mode << kModeShift));
    return true;
}

bool EventDesc::LoadBinary(BinaryStream* stream) {
    ManagedObject* loaded = EventTemplate;
    const bool templateRead = stream->ReadObjectPtr(&loaded);
    // Anything but an event in the template slot is corrupt data.
    if (loaded && !loaded->IsKindOfID(Event::kClassID)) {
        if (loaded != EventTemplate)
            Object::Delete(loaded);
        stream->MarkFailed();
        return false;
    }
    EventTemplate = static_cast<Event*>(loaded);
    if (!templateRead)
        return false;
    uint8_t sendImmediately = 0;
    uint8_t seedFlag = 0;
    uint32_t mode = 0;
    if (!stream->ReadValue(sendImmediately) || !stream->ReadValue(seedFlag) || !stream->ReadValue(mode))
        return false;
    if (!SetCommunicationMode(mode)) {
        stream->MarkFailed();
        return false;
    }
    SetSendImmediately(sendImmediately != 0);
    SetSeedFlag(seedFlag != 0);
    if (!LinkData)
        LinkData = new EventDescLinkData();
    if (!stream->ReadTypedObject(&EventDescLinkData::LoadBody, LinkData))
        return false;
    return stream->ReadValue(Target) && stream->ReadValue(Delay);
}

void EventDesc::LoadBody(void* object, BinaryStream* stream) { static_cast<EventDesc*>(object)->LoadBinary(stream); }

void EventDesc::CloneInto(EventDesc* destination) const {
    if (!destination || destination == this)
        return;
    Object::Delete(destination->EventTemplate);
    destination->EventTemplate = EventTemplate ? static_cast<Event*>(EventTemplate->Clone(nullptr)) : nullptr;
    destination->m_flags = m_flags;
    delete destination->LinkData;
    destination->LinkData = LinkData ? new EventDescLinkData(*LinkData) : nullptr;
    destination->Target = Target;
    destination->Delay = Delay;
}

Handle EventDesc::GetTargetEntity() const {
    ObjectManager* objects = ObjectManager::Get();
    ManagedObject* object = Target && objects ? objects->FindObject(Target) : nullptr;
    if (!object || !object->IsKindOfID(Entity::kClassID))
        return Handle();
    return Handle(object);
}

void EventData::LoadBinary(BinaryReadStream* stream) {
    uint8_t used = 0;
    if (stream->ReadValue(used))
        m_isUsed = used != 0;
}

Object* EventData::Clone(Object* destination) const {
    if (destination)
        static_cast<EventData*>(destination)->m_isUsed = m_isUsed;
    return destination;
}
