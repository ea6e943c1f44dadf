#include "engine/world/entityownerrecord.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor EntitySpecification::s_properties[2] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("Owner"), Entity::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeHandle), PropertyDescriptor::MakeLocation(offsetof(EntitySpecification, Owner)),
     nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("World"), World::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(EntitySpecification, WorldPtr)), nullptr, nullptr, 0},
};

constinit ClassDescriptor EntitySpecification::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<ManagedObject>("EntitySpecification", ManagedObject::kClassID,
                                                             ClassDescriptor::kAbstract, s_properties, 2);
    d.classID = EntitySpecification::kClassID;
    d.objectSize = uint32_t(sizeof(EntitySpecification));
    return d;
}();
void EntitySpecification::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

EntitySpecification::~EntitySpecification() { Owner.Release(); }

void EntitySpecification::LoadBinary(BinaryReadStream* readStream) {
    ManagedObject::LoadBinary(readStream);
    static_cast<BinaryStream*>(readStream)->ReadHandle(&Owner);
}

void EntitySpecification::CloneSpecificationPart(EntitySpecification* copy) const {
    ManagedObject::Clone(copy);
    Engine::Initializer::AssignHandle(&copy->Owner, Owner);
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->WorldPtr), WorldPtr, false);
}

// An entity specification is abstract: a copy needs a destination of a concrete class.
Object* EntitySpecification::Clone(Object* destination) const {
    if (destination)
        CloneSpecificationPart(static_cast<EntitySpecification*>(destination));
    return destination;
}

void EntitySpecification::SetOwner(const Handle& owner) {
    if (owner.GetContainer() == Owner.GetContainer())
        return;
    Owner = owner;
    OnEntityChanged();
}
