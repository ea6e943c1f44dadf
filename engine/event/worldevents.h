#pragma once
// World notification records: reflected classes that can be created by class,
// loaded and cloned, but are not events and are never posted. Their object
// pointers are not owned.

#include "engine/object/handle.h"
#include "engine/object/object.h"

class ManagedObject;

class WorldCreatedEvent : public Object {
    KV_REFLECTED_CLASS(WorldCreatedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* Sender = nullptr;
};

class WorldDeletedEvent : public Object {
    KV_REFLECTED_CLASS(WorldDeletedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* Sender = nullptr;
};

class WorldReInitEvent : public Object {
    KV_REFLECTED_CLASS(WorldReInitEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* Sender = nullptr;
};

class WorldChangedEvent : public Object {
    KV_REFLECTED_CLASS(WorldChangedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* Sender = nullptr;
};

class WorldEntityAddedEvent : public Object {
    KV_REFLECTED_CLASS(WorldEntityAddedEvent)

public:
    static PropertyDescriptor s_properties[2];

    ~WorldEntityAddedEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* World = nullptr;
    Handle Entity;
};

class WorldEntityRemovedEvent : public Object {
    KV_REFLECTED_CLASS(WorldEntityRemovedEvent)

public:
    static PropertyDescriptor s_properties[2];

    ~WorldEntityRemovedEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* World = nullptr;
    Handle Entity;
};

class WorldTemporaryEntityRemovedEvent : public Object {
    KV_REFLECTED_CLASS(WorldTemporaryEntityRemovedEvent)

public:
    static PropertyDescriptor s_properties[2];

    ~WorldTemporaryEntityRemovedEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* World = nullptr;
    Handle Entity;
};

class WorldAreaLoadedEvent : public Object {
    KV_REFLECTED_CLASS(WorldAreaLoadedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* WorldArea = nullptr;
};

class WorldAreaUnloadedEvent : public Object {
    KV_REFLECTED_CLASS(WorldAreaUnloadedEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* WorldArea = nullptr;
};

class WorldAreaUnloadingEvent : public Object {
    KV_REFLECTED_CLASS(WorldAreaUnloadingEvent)

public:
    static PropertyDescriptor s_properties[1];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* WorldArea = nullptr;
};

class WorldAreaLoadingEvent : public Object {
    KV_REFLECTED_CLASS(WorldAreaLoadingEvent)

public:
    static PropertyDescriptor s_properties[2];

    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    ManagedObject* World = nullptr;
    ManagedObject* Sender = nullptr;
};

namespace EventClasses {
// Registers the eleven records, in the order above.
void RegisterWorldEventClasses();
} // namespace EventClasses
