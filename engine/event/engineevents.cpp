#include "engine/event/engineevents.h"

#include "engine/event/channel.h"
#include "engine/event/eventclassparts.h"
#include "engine/event/eventdesc.h"
#include "engine/object/handlemanager.h"
#include "ui/loadingscreencomponent.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::Property;

namespace {

void SetWorldToLoadProperty(Object* object, const void* value) {
    static_cast<EngineLoadWorldEvent*>(object)->SetWorldToLoad(*static_cast<const ObjectID*>(value));
}
void SetTransitionPortalProperty(Object* object, const void* value) {
    static_cast<EngineLoadWorldEvent*>(object)->SetTransitionPortal(*static_cast<const Handle*>(value));
}

} // namespace

constinit ClassDescriptor EngineEvent::s_classDescriptor =
    Engine::DescribeClass<EngineEvent>("EngineEvent", Event::kClassID, ClassDescriptor::kNoIdentity);
void EngineEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

PropertyDescriptor EngineLoadWorldEvent::s_properties[3] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("WorldToLoad"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeObjectID),
     PropertyDescriptor::MakeLocation(offsetof(EngineLoadWorldEvent, WorldToLoad)), nullptr, &SetWorldToLoadProperty,
     0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("TransitionPortal"),
     Crc32::HashStringConst("WorldTransitionPortal"), PropertyDescriptor::MakeTypeWord(kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(EngineLoadWorldEvent, TransitionPortal)), nullptr,
     &SetTransitionPortalProperty, 0},
    Property("TransitionProfile", kTypeHandle, Crc32::HashStringConst("WhiteRoomTransitionProfile"),
             offsetof(EngineLoadWorldEvent, TransitionProfile)),
};
constinit ClassDescriptor EngineLoadWorldEvent::s_classDescriptor = Engine::DescribeClass<EngineLoadWorldEvent>(
    "EngineLoadWorldEvent", EngineEvent::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3);
void EngineLoadWorldEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor EngineLoadWorldEventSeed::s_classDescriptor =
    Engine::DescribeClass<EngineLoadWorldEventSeed>("EngineLoadWorldEventSeed", EventSeed::kClassID);
void EngineLoadWorldEventSeed::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor EngineLoadWorldEventListener::s_classDescriptor =
    Engine::DescribeClass<EngineLoadWorldEventListener>("EngineLoadWorldEventListener", EventListener::kClassID);
void EngineLoadWorldEventListener::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* EngineEvent::Clone(Object* destination) const {
    EngineEvent* copy = CloneTarget<EngineEvent>(destination);
    if (copy)
        Event::Clone(copy);
    return copy;
}

Event* EngineEvent::Duplicate() const {
    auto* copy = static_cast<EngineEvent*>(Engine::CreateInstance<EngineEvent>(0, nullptr));
    if (copy)
        copy->SetSenderHandle(GetSender());
    return copy;
}

EngineLoadWorldEvent::~EngineLoadWorldEvent() {
    TransitionProfile.Release();
    TransitionPortal.Release();
}

void EngineLoadWorldEvent::LoadBinary(BinaryReadStream* readStream) {
    Event::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed() || !stream->ReadValue(WorldToLoad))
        return;
    if (EventClasses::ReadHandle(stream, &TransitionPortal))
        EventClasses::ReadHandle(stream, &TransitionProfile);
}

void EngineLoadWorldEvent::CopyFields(EngineLoadWorldEvent* copy) const {
    copy->WorldToLoad = WorldToLoad;
    Engine::Initializer::AssignHandle(&copy->TransitionPortal, TransitionPortal);
    Engine::Initializer::AssignHandle(&copy->TransitionProfile, TransitionProfile);
}

Object* EngineLoadWorldEvent::Clone(Object* destination) const {
    EngineLoadWorldEvent* copy = CloneTarget<EngineLoadWorldEvent>(destination);
    if (copy) {
        Event::Clone(copy);
        CopyFields(copy);
    }
    return copy;
}

Event* EngineLoadWorldEvent::Duplicate() const {
    auto* copy = static_cast<EngineLoadWorldEvent*>(Engine::CreateInstance<EngineLoadWorldEvent>(0, nullptr));
    if (copy) {
        copy->SetSenderHandle(GetSender());
        copy->WorldToLoad = WorldToLoad;
        copy->TransitionPortal = TransitionPortal;
        copy->TransitionProfile = TransitionProfile;
    }
    return copy;
}

void EngineLoadWorldEvent::SetWorldToLoad(ObjectID world) {
    WorldToLoad = world;
    TransitionPortal.Release();
}

void EngineLoadWorldEvent::SetTransitionPortal(const Handle& portal) { TransitionPortal = portal; }

Object* EngineLoadWorldEventSeed::Clone(Object* destination) const {
    EngineLoadWorldEventSeed* copy = CloneTarget<EngineLoadWorldEventSeed>(destination);
    if (copy)
        CloneSeedPart(copy);
    return copy;
}

void EngineLoadWorldEventSeed::Emit(void*, ManagedObject* self, ManagedObject*) {
    Event* copy = MakeCopy(self);
    if (copy)
        copy->SendToListeners(EventChannels::GetEngineChannel());
}

void EngineLoadWorldEventSeed::CreateTemplate() {
    AdoptTemplate(static_cast<Event*>(Engine::CreateInstance<EngineLoadWorldEvent>(0, nullptr)));
}

EngineLoadWorldEventSeed* EngineLoadWorldEventSeed::CreateFromDesc(const EventDesc* description) {
    if (!description || !description->EventTemplate ||
        !description->EventTemplate->IsKindOfID(EngineLoadWorldEvent::kClassID))
        return nullptr;
    auto* seed =
        static_cast<EngineLoadWorldEventSeed*>(Engine::CreateInstance<EngineLoadWorldEventSeed>(0, nullptr));
    if (seed)
        seed->InitFromDesc(description);
    return seed;
}

EngineLoadWorldEventListener::EngineLoadWorldEventListener() {
    SetHandler(new Handler(this));
    if (Channel* channel = EventChannels::GetEngineChannel()) {
        JoinChannel(this, channel);
        m_joined = true;
    }
}

EngineLoadWorldEventListener::~EngineLoadWorldEventListener() {
    Handler probe(this);
    ClearHandler(&probe);
}

// A copy is a receiver of its own: its constructor installed the handler.
Object* EngineLoadWorldEventListener::Clone(Object* destination) const {
    auto* copy = CloneTarget<EngineLoadWorldEventListener>(destination);
    if (copy)
        ManagedObject::Clone(copy);
    return copy;
}

void EngineLoadWorldEventListener::Detach() {
    if (m_joined) {
        LeaveChannel(this, EventChannels::GetEngineChannel());
        m_joined = false;
    }
    EventListener::Detach();
}

void EngineLoadWorldEventListener::OnEngineLoadWorld(EngineLoadWorldEvent* event) {
    LoadingScreenComponent* screen = LoadingScreenComponent::GetGlobal();
    if (!event || !screen)
        return;
    Handle world;
    world.Acquire(event->WorldToLoad, nullptr);
    screen->RequestWorldLoad(world, event->TransitionPortal, event->TransitionProfile, 0);
    world.Release();
}
