#pragma once
// The tool link's message classes. They travel over a link that a tool server
// builds; the game program only registers them, so the class factory knows them.

#include "engine/object/object.h"
#include "kestle/containers/string.h"

class DrevikEvent : public Object {
    KV_REFLECTED_CLASS(DrevikEvent)

public:
    DrevikEvent() = default;
    Object* Clone(Object* destination) const override;
};

class DrevikPingEvent : public Object {
    KV_REFLECTED_CLASS(DrevikPingEvent)

public:
    DrevikPingEvent() = default;
    Object* Clone(Object* destination) const override;
};

class DrevikNameChangedEvent : public Object {
    KV_REFLECTED_CLASS(DrevikNameChangedEvent)

public:
    static PropertyDescriptor s_properties[];

    DrevikNameChangedEvent() = default;
    // Reads the int32 object id, then the name.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    uint32_t ObjectID = 0;
    String ObjectName;
};
