#pragma once
// A specification that names an existing entity through an alias selector
// instead of describing one, and the events about such references.

#include "engine/event/event.h"
#include "engine/world/entityaliasselector.h"
#include "engine/world/entityownerrecord.h"

#include <cstdint>

class ReferencingSpecification : public EntitySpecification {
    KV_REFLECTED_CLASS(ReferencingSpecification)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    EntityAliasSelector ReferencedEntity;
    // Runtime state of the reference; not reflected.
    void* Resolved = nullptr;
};

class ReferencingEvent : public Event {
    KV_REFLECTED_CLASS(ReferencingEvent)

public:
    Object* Clone(Object* destination) const override;
};

// A constraint on a spawned or referenced entity was switched on or off.
class ReferencingConstraintEvent : public ReferencingEvent {
    KV_REFLECTED_CLASS(ReferencingConstraintEvent)

public:
    static PropertyDescriptor s_properties[3];

    ~ReferencingConstraintEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ObjectID ConstraintID = 0;
    Handle SpawnedEntity;
    bool IsConstraintEnabled = true;
};

namespace EventClasses {
// Registers the classes above, base classes first.
void RegisterReferencingEventClasses();
} // namespace EventClasses
