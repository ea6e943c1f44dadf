#pragma once
// The reflected root of the objects the engine's bootstrap step loads by object
// id at start-up. No state of its own: it gives those classes a common base.

#include "engine/object/object.h"

class Bootstrap : public Object {
    KV_REFLECTED_CLASS(Bootstrap)

public:
    Bootstrap() = default;
    ~Bootstrap() override = default;

    // The descriptor's factory: built in memory when given, else in a new block.
    // A non-zero id is entered in the object manager's list of created objects.
    static Object* Create(ObjectID id, void* memory);
    Object* Clone(Object* destination) const override;
};
