#pragma once
// Describes which entity a spawn request wants: the entity (by handle), two
// alias values, a second handle and a further value.

#include "engine/object/handle.h"
#include "engine/object/object.h"

#include <cstdint>

struct EntityAliasSelector {
    KV_VALUE_CLASS(EntityAliasSelector)

public:
    Handle entity;
    int32_t firstValue = -1;
    int32_t secondValue = -1;
    Handle secondEntity;
    int32_t extraValue = 0;

    // 1 when the entity's object id is a global id, else the first value.
    int32_t GetKey() const;
    // Same entity object id, same key, same second value.
    bool Matches(const EntityAliasSelector& other) const;
    // Takes the handle container of the object with that id.
    void SetEntityById(ObjectID id);
};
