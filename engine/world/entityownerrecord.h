#pragma once
// EntitySpecification, the base of entity specifications: the entity one belongs to
// and its world. Subclasses run its constructor, destructor, loader and clone
// first; OnEntityChanged is called when the entity handle changes.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"

class World;

class EntitySpecification : public ManagedObject {
    KV_REFLECTED_CLASS(EntitySpecification)

public:
    static PropertyDescriptor s_properties[2];

    EntitySpecification() = default;
    EntitySpecification(const EntitySpecification&) = delete;
    EntitySpecification& operator=(const EntitySpecification&) = delete;
    ~EntitySpecification() override;
    // The owner's handle: one flag byte and a 32-bit id. The world is not stored.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    virtual void OnEntityChanged() {}
    void SetOwner(const Handle& owner);

    Handle Owner;
    World* WorldPtr = nullptr;

protected:
    void CloneSpecificationPart(EntitySpecification* copy) const;
};
