#include "engine/event/referencingevents.h"

#include "engine/event/eventclassparts.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using EventClasses::CloneTarget;
using EventClasses::Property;

PropertyDescriptor ReferencingSpecification::s_properties[1] = {
    Property("ReferencedEntity", kTypeBaseObject, EntityAliasSelector::kClassID,
             offsetof(ReferencingSpecification, ReferencedEntity)),
};
constinit ClassDescriptor ReferencingSpecification::s_classDescriptor =
    Engine::DescribeClass<ReferencingSpecification>("ReferencingSpecification", EntitySpecification::kClassID, 0,
                                                    s_properties, 1);
void ReferencingSpecification::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor ReferencingEvent::s_classDescriptor =
    Engine::DescribeClass<ReferencingEvent>("ReferencingEvent", Event::kClassID, ClassDescriptor::kNoIdentity);
void ReferencingEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

PropertyDescriptor ReferencingConstraintEvent::s_properties[3] = {
    Property("ConstraintID", kTypeObjectID, 0, offsetof(ReferencingConstraintEvent, ConstraintID)),
    Property("SpawnedEntity", kTypeHandle, Crc32::HashStringConst("Entity"),
             offsetof(ReferencingConstraintEvent, SpawnedEntity)),
    Property("IsConstraintEnabled", kTypeBool, 0, offsetof(ReferencingConstraintEvent, IsConstraintEnabled)),
};
constinit ClassDescriptor ReferencingConstraintEvent::s_classDescriptor =
    Engine::DescribeClass<ReferencingConstraintEvent>("ReferencingConstraintEvent", ReferencingEvent::kClassID,
                                                      ClassDescriptor::kNoIdentity, s_properties, 3);
void ReferencingConstraintEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void ReferencingSpecification::LoadBinary(BinaryReadStream* readStream) {
    EntitySpecification::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!stream->Failed())
        stream->ReadObjectMember(EntityAliasSelector::GetStaticClassDescriptor(),
                                 reinterpret_cast<Object*>(&ReferencedEntity));
}

Object* ReferencingSpecification::Clone(Object* destination) const {
    ReferencingSpecification* copy = CloneTarget<ReferencingSpecification>(destination);
    if (!copy)
        return nullptr;
    CloneSpecificationPart(copy);
    Engine::Initializer::AssignHandle(&copy->ReferencedEntity.entity, ReferencedEntity.entity);
    Engine::Initializer::AssignHandle(&copy->ReferencedEntity.secondEntity, ReferencedEntity.secondEntity);
    copy->ReferencedEntity.firstValue = ReferencedEntity.firstValue;
    copy->ReferencedEntity.secondValue = ReferencedEntity.secondValue;
    copy->ReferencedEntity.extraValue = ReferencedEntity.extraValue;
    return copy;
}

Object* ReferencingEvent::Clone(Object* destination) const {
    ReferencingEvent* copy = CloneTarget<ReferencingEvent>(destination);
    if (copy)
        Event::Clone(copy);
    return copy;
}

ReferencingConstraintEvent::~ReferencingConstraintEvent() { SpawnedEntity.Release(); }

void ReferencingConstraintEvent::LoadBinary(BinaryReadStream* readStream) {
    ReferencingEvent::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (stream->Failed() || !stream->ReadValue(ConstraintID) || !EventClasses::ReadHandle(stream, &SpawnedEntity))
        return;
    EventClasses::ReadBool(stream, &IsConstraintEnabled);
}

Object* ReferencingConstraintEvent::Clone(Object* destination) const {
    ReferencingConstraintEvent* copy = CloneTarget<ReferencingConstraintEvent>(destination);
    if (!copy)
        return nullptr;
    ReferencingEvent::Clone(copy);
    copy->ConstraintID = ConstraintID;
    Engine::Initializer::AssignHandle(&copy->SpawnedEntity, SpawnedEntity);
    copy->IsConstraintEnabled = IsConstraintEnabled;
    return copy;
}

namespace EventClasses {

void RegisterReferencingEventClasses() {
    EntitySpecification::RegisterClass();
    ReferencingSpecification::RegisterClass();
    ReferencingEvent::RegisterClass();
    ReferencingConstraintEvent::RegisterClass();
}

} // namespace EventClasses
