#pragma once
// Data-driven senders: a seed holds a template event and sends a temporary
// copy of it, with its sender set, at once, posted, or posted after its delay.

#include "engine/object/handle.h"
#include "engine/object/object.h"

#include <cstdint>

class BinaryStream;
class Channel;
class Event;
class EventDesc;
class EventListener;
class ManagedObject;

struct EventSeedLinkData {
    KV_VALUE_CLASS(EventSeedLinkData)

public:
    uint32_t LinkID = 0xFFFFFFFFu;
    float Weight = 1.0f;
    bool Flag = false;

    // Into the destination, or a new one when none is given.
    EventSeedLinkData* Clone(EventSeedLinkData* destination) const;
    static void LoadBody(void* object, BinaryStream* stream);
};

class EventSeed : public Object {
    KV_REFLECTED_CLASS(EventSeed)

public:
    enum ContactType : uint32_t { INVALID_ContactID = 2147483647 };

    EventSeed() = default;
    EventSeed(const EventSeed&) = delete;
    EventSeed& operator=(const EventSeed&) = delete;
    ~EventSeed() override;
    // Template, Delay, SeedFlag, then the link data.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    virtual void Emit(void* context, ManagedObject* self, ManagedObject* activator) = 0;
    // Gives the seed a new template of its event class with its defaults. A
    // template the seed made itself is replaced and deleted; one that came
    // from content (which may lie in a load block) is only let go.
    virtual void CreateTemplate() {}
    virtual void OnEmitted() {}
    virtual void InitFromDesc(const EventDesc* description);
    virtual void OnInitialised() {}

    void SendTo(ManagedObject* sender, EventListener* receiver, bool immediate);
    void Send(ManagedObject* sender, ManagedObject* target, bool immediate);
    // An entity's receiver for the template, or the object itself as a listener.
    static EventListener* ResolveReceiver(ManagedObject* object, const Event* eventTemplate);
    // Whole seconds of the delay in milliseconds; 0 for no delay (or not a number).
    static uint32_t DelayMilliseconds(float delay);

    Event* EventTemplate = nullptr;
    float Delay = 0.0f;
    EventSeedLinkData* LinkData = nullptr;
    bool SeedFlag = true;

    // True while the template is a heap object the seed made itself.
    bool OwnsTemplate() const { return m_ownsTemplate; }

protected:
    // Installs a template the seed made on the heap.
    void AdoptTemplate(Event* eventTemplate);
    // The temporary copy of the template with its sender set; null without a template.
    Event* MakeCopy(ManagedObject* sender) const;
    void CloneSeedPart(EventSeed* copy) const;

private:
    bool m_ownsTemplate = false;
};

class TargetedEventSeed : public EventSeed {
    KV_REFLECTED_CLASS(TargetedEventSeed)

public:
    Object* Clone(Object* destination) const override;
    // Sends at once to the target's receiver; the delay plays no part.
    void Emit(void* context, ManagedObject* sender, ManagedObject* activator) override;
    void InitFromDesc(const EventDesc* description) override;

    Handle Target;
};

class SenderOverrideBroadcastingEventSeed : public EventSeed {
    KV_REFLECTED_CLASS(SenderOverrideBroadcastingEventSeed)

public:
    enum CommunicationMode : uint32_t {
        CommunicationMode_SendToSelf = 0,
        CommunicationMode_SendToTarget = 1,
        CommunicationMode_SendToActivator = 2,
    };

    void Emit(void* context, ManagedObject* self, ManagedObject* activator) override;
    void InitFromDesc(const EventDesc* description) override;
    virtual Channel* GetChannel(void* context) = 0;

    CommunicationMode Mode = CommunicationMode_SendToTarget;
    Handle Sender;

protected:
    void CloneBroadcastPart(SenderOverrideBroadcastingEventSeed* copy) const;
};
