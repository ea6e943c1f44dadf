#include "engine/event/worldevents.h"

#include "engine/event/eventclassparts.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::CopyPointer;
using EventClasses::Property;

namespace {
constexpr ClassID kWorldRecordWorldID = Crc32::HashStringConst("World");
constexpr ClassID kWorldRecordAreaID = Crc32::HashStringConst("WorldArea");
constexpr ClassID kWorldRecordEntityID = Crc32::HashStringConst("Entity");
} // namespace

PropertyDescriptor WorldCreatedEvent::s_properties[1] = {
    Property("Sender", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldCreatedEvent, Sender), 0),
};
constinit ClassDescriptor WorldCreatedEvent::s_classDescriptor = Engine::DescribeClass<WorldCreatedEvent>(
    "WorldCreatedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldCreatedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldCreatedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &Sender);
}

Object* WorldCreatedEvent::Clone(Object* destination) const {
    WorldCreatedEvent* copy = CloneTarget<WorldCreatedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->Sender, Sender);
    return copy;
}

PropertyDescriptor WorldDeletedEvent::s_properties[1] = {
    Property("Sender", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldDeletedEvent, Sender), 0),
};
constinit ClassDescriptor WorldDeletedEvent::s_classDescriptor = Engine::DescribeClass<WorldDeletedEvent>(
    "WorldDeletedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldDeletedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldDeletedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &Sender);
}

Object* WorldDeletedEvent::Clone(Object* destination) const {
    WorldDeletedEvent* copy = CloneTarget<WorldDeletedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->Sender, Sender);
    return copy;
}

PropertyDescriptor WorldReInitEvent::s_properties[1] = {
    Property("Sender", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldReInitEvent, Sender), 0),
};
constinit ClassDescriptor WorldReInitEvent::s_classDescriptor = Engine::DescribeClass<WorldReInitEvent>(
    "WorldReInitEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldReInitEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldReInitEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &Sender);
}

Object* WorldReInitEvent::Clone(Object* destination) const {
    WorldReInitEvent* copy = CloneTarget<WorldReInitEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->Sender, Sender);
    return copy;
}

PropertyDescriptor WorldChangedEvent::s_properties[1] = {
    Property("Sender", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldChangedEvent, Sender), 0),
};
constinit ClassDescriptor WorldChangedEvent::s_classDescriptor = Engine::DescribeClass<WorldChangedEvent>(
    "WorldChangedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldChangedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldChangedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &Sender);
}

Object* WorldChangedEvent::Clone(Object* destination) const {
    WorldChangedEvent* copy = CloneTarget<WorldChangedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->Sender, Sender);
    return copy;
}

PropertyDescriptor WorldEntityAddedEvent::s_properties[2] = {
    Property("World", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldEntityAddedEvent, World), 0),
    Property("Entity", kTypeHandle, kWorldRecordEntityID, offsetof(WorldEntityAddedEvent, Entity), 0),
};
constinit ClassDescriptor WorldEntityAddedEvent::s_classDescriptor = Engine::DescribeClass<WorldEntityAddedEvent>(
    "WorldEntityAddedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 2);
void WorldEntityAddedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

WorldEntityAddedEvent::~WorldEntityAddedEvent() { Entity.Release(); }

void WorldEntityAddedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!EventClasses::ReadReference(stream, &World))
        return;
    EventClasses::ReadHandle(stream, &Entity);
}

Object* WorldEntityAddedEvent::Clone(Object* destination) const {
    WorldEntityAddedEvent* copy = CloneTarget<WorldEntityAddedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->World, World);
    Engine::Initializer::AssignHandle(&copy->Entity, Entity);
    return copy;
}

PropertyDescriptor WorldEntityRemovedEvent::s_properties[2] = {
    Property("World", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldEntityRemovedEvent, World), 0),
    Property("Entity", kTypeHandle, kWorldRecordEntityID, offsetof(WorldEntityRemovedEvent, Entity), 0),
};
constinit ClassDescriptor WorldEntityRemovedEvent::s_classDescriptor = Engine::DescribeClass<WorldEntityRemovedEvent>(
    "WorldEntityRemovedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 2);
void WorldEntityRemovedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

WorldEntityRemovedEvent::~WorldEntityRemovedEvent() { Entity.Release(); }

void WorldEntityRemovedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!EventClasses::ReadReference(stream, &World))
        return;
    EventClasses::ReadHandle(stream, &Entity);
}

Object* WorldEntityRemovedEvent::Clone(Object* destination) const {
    WorldEntityRemovedEvent* copy = CloneTarget<WorldEntityRemovedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->World, World);
    Engine::Initializer::AssignHandle(&copy->Entity, Entity);
    return copy;
}

PropertyDescriptor WorldTemporaryEntityRemovedEvent::s_properties[2] = {
    Property("World", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldTemporaryEntityRemovedEvent, World), 0),
    Property("Entity", kTypeHandle, kWorldRecordEntityID, offsetof(WorldTemporaryEntityRemovedEvent, Entity), 0),
};
constinit ClassDescriptor WorldTemporaryEntityRemovedEvent::s_classDescriptor =
    Engine::DescribeClass<WorldTemporaryEntityRemovedEvent>("WorldTemporaryEntityRemovedEvent", Object::kClassID,
                                                            ClassDescriptor::kNotificationEvent, s_properties, 2);
void WorldTemporaryEntityRemovedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

WorldTemporaryEntityRemovedEvent::~WorldTemporaryEntityRemovedEvent() { Entity.Release(); }

void WorldTemporaryEntityRemovedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!EventClasses::ReadReference(stream, &World))
        return;
    EventClasses::ReadHandle(stream, &Entity);
}

Object* WorldTemporaryEntityRemovedEvent::Clone(Object* destination) const {
    WorldTemporaryEntityRemovedEvent* copy = CloneTarget<WorldTemporaryEntityRemovedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->World, World);
    Engine::Initializer::AssignHandle(&copy->Entity, Entity);
    return copy;
}

PropertyDescriptor WorldAreaLoadedEvent::s_properties[1] = {
    Property("WorldArea", kTypeObjectPtr, kWorldRecordAreaID, offsetof(WorldAreaLoadedEvent, WorldArea), 0),
};
constinit ClassDescriptor WorldAreaLoadedEvent::s_classDescriptor = Engine::DescribeClass<WorldAreaLoadedEvent>(
    "WorldAreaLoadedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldAreaLoadedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldAreaLoadedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &WorldArea);
}

Object* WorldAreaLoadedEvent::Clone(Object* destination) const {
    WorldAreaLoadedEvent* copy = CloneTarget<WorldAreaLoadedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->WorldArea, WorldArea);
    return copy;
}

PropertyDescriptor WorldAreaUnloadedEvent::s_properties[1] = {
    Property("WorldArea", kTypeObjectPtr, kWorldRecordAreaID, offsetof(WorldAreaUnloadedEvent, WorldArea), 0),
};
constinit ClassDescriptor WorldAreaUnloadedEvent::s_classDescriptor = Engine::DescribeClass<WorldAreaUnloadedEvent>(
    "WorldAreaUnloadedEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldAreaUnloadedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldAreaUnloadedEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &WorldArea);
}

Object* WorldAreaUnloadedEvent::Clone(Object* destination) const {
    WorldAreaUnloadedEvent* copy = CloneTarget<WorldAreaUnloadedEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->WorldArea, WorldArea);
    return copy;
}

PropertyDescriptor WorldAreaUnloadingEvent::s_properties[1] = {
    Property("WorldArea", kTypeObjectPtr, kWorldRecordAreaID, offsetof(WorldAreaUnloadingEvent, WorldArea), 0),
};
constinit ClassDescriptor WorldAreaUnloadingEvent::s_classDescriptor = Engine::DescribeClass<WorldAreaUnloadingEvent>(
    "WorldAreaUnloadingEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 1);
void WorldAreaUnloadingEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldAreaUnloadingEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    EventClasses::ReadReference(stream, &WorldArea);
}

Object* WorldAreaUnloadingEvent::Clone(Object* destination) const {
    WorldAreaUnloadingEvent* copy = CloneTarget<WorldAreaUnloadingEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->WorldArea, WorldArea);
    return copy;
}

PropertyDescriptor WorldAreaLoadingEvent::s_properties[2] = {
    Property("World", kTypeObjectPtr, kWorldRecordWorldID, offsetof(WorldAreaLoadingEvent, World), 0),
    Property("Sender", kTypeObjectPtr, kWorldRecordAreaID, offsetof(WorldAreaLoadingEvent, Sender), 0),
};
constinit ClassDescriptor WorldAreaLoadingEvent::s_classDescriptor = Engine::DescribeClass<WorldAreaLoadingEvent>(
    "WorldAreaLoadingEvent", Object::kClassID, ClassDescriptor::kNotificationEvent, s_properties, 2);
void WorldAreaLoadingEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void WorldAreaLoadingEvent::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!EventClasses::ReadReference(stream, &World))
        return;
    EventClasses::ReadReference(stream, &Sender);
}

Object* WorldAreaLoadingEvent::Clone(Object* destination) const {
    WorldAreaLoadingEvent* copy = CloneTarget<WorldAreaLoadingEvent>(destination);
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    CopyPointer(&copy->World, World);
    CopyPointer(&copy->Sender, Sender);
    return copy;
}

namespace EventClasses {

void RegisterWorldEventClasses() {
    WorldCreatedEvent::RegisterClass();
    WorldDeletedEvent::RegisterClass();
    WorldReInitEvent::RegisterClass();
    WorldChangedEvent::RegisterClass();
    WorldEntityAddedEvent::RegisterClass();
    WorldEntityRemovedEvent::RegisterClass();
    WorldTemporaryEntityRemovedEvent::RegisterClass();
    WorldAreaLoadedEvent::RegisterClass();
    WorldAreaUnloadedEvent::RegisterClass();
    WorldAreaUnloadingEvent::RegisterClass();
    WorldAreaLoadingEvent::RegisterClass();
}

} // namespace EventClasses
