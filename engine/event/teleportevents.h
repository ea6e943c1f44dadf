#pragma once
// The main character's teleport request and its answer, which carries the
// request's id so that teleports in flight can be told apart.

#include "engine/event/event.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>

class TeleportEvent : public Event {
    KV_REFLECTED_CLASS(TeleportEvent)

public:
    static PropertyDescriptor s_properties[3];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    zefVector4 Position = {};
    // All four components zero, not the identity.
    zefQuaternion Rotation = {};
    ObjectID TeleportID = 0;
};

class TeleportCompletedEvent : public Event {
    KV_REFLECTED_CLASS(TeleportCompletedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ObjectID TeleportID = 0;
};

namespace EventClasses {
// Registers the classes above, base classes first.
void RegisterTeleportEventClasses();
} // namespace EventClasses
