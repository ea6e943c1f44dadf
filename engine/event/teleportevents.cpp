#include "engine/event/teleportevents.h"

#include "engine/event/eventclassparts.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::CopyPointer;
using EventClasses::Property;

PropertyDescriptor TeleportEvent::s_properties[3] = {
    Property("Position", kTypeVector4, 0, offsetof(TeleportEvent, Position)),
    Property("Rotation", kTypeQuaternion, 0, offsetof(TeleportEvent, Rotation)),
    Property("TeleportID", kTypeObjectID, 0, offsetof(TeleportEvent, TeleportID)),
};
constinit ClassDescriptor TeleportEvent::s_classDescriptor = Engine::DescribeClass<TeleportEvent>(
    "TeleportEvent", Event::kClassID, ClassDescriptor::kNoIdentity, s_properties, 3);
void TeleportEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void TeleportEvent::LoadBinary(BinaryReadStream* readStream) {
    Event::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    if (!stream->ReadValue(Position))
        return;
    if (!stream->ReadValue(Rotation))
        return;
    stream->ReadValue(TeleportID);
}

Object* TeleportEvent::Clone(Object* destination) const {
    TeleportEvent* copy = CloneTarget<TeleportEvent>(destination);
    if (!copy)
        return nullptr;
    Event::Clone(copy);
    copy->Position = Position;
    copy->Rotation = Rotation;
    copy->TeleportID = TeleportID;
    return copy;
}

PropertyDescriptor TeleportCompletedEvent::s_properties[1] = {
    Property("TeleportID", kTypeObjectID, 0, offsetof(TeleportCompletedEvent, TeleportID)),
};
constinit ClassDescriptor TeleportCompletedEvent::s_classDescriptor = Engine::DescribeClass<TeleportCompletedEvent>(
    "TeleportCompletedEvent", Event::kClassID, ClassDescriptor::kNoIdentity, s_properties, 1);
void TeleportCompletedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void TeleportCompletedEvent::LoadBinary(BinaryReadStream* readStream) {
    Event::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed())
        return;
    stream->ReadValue(TeleportID);
}

Object* TeleportCompletedEvent::Clone(Object* destination) const {
    TeleportCompletedEvent* copy = CloneTarget<TeleportCompletedEvent>(destination);
    if (!copy)
        return nullptr;
    Event::Clone(copy);
    copy->TeleportID = TeleportID;
    return copy;
}

namespace EventClasses {

void RegisterTeleportEventClasses() {
    TeleportEvent::RegisterClass();
    TeleportCompletedEvent::RegisterClass();
}

} // namespace EventClasses
