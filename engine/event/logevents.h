#pragma once
// Records of logged messages: reflected classes that can be created by class,
// loaded and cloned; they are not events and are never posted.

#include "engine/object/object.h"
#include "kestle/containers/string.h"

#include <cstdint>

class LogEvent : public Object {
    KV_REFLECTED_CLASS(LogEvent)

public:
    static PropertyDescriptor s_properties[4];

    ~LogEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    uint32_t Type = 0;
    String Category;
    String Message;
    String Details;
};

class LogActionMonitorEvent : public Object {
    KV_REFLECTED_CLASS(LogActionMonitorEvent)

public:
    static PropertyDescriptor s_properties[1];

    ~LogActionMonitorEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    String Line;
};

namespace EventClasses {
// Registers the classes above, base classes first.
void RegisterLogEventClasses();
} // namespace EventClasses
