#pragma once
// Events addressed to the engine itself: the request to load a world, the seed
// that sends it from data and the listener that hands it to the loading screen.

#include "engine/event/event.h"
#include "engine/event/eventseed.h"
#include "sound/eventlistener.h"

#include <cstdint>

class EngineEvent : public Event {
    KV_REFLECTED_CLASS(EngineEvent)

public:
    Object* Clone(Object* destination) const override;
    Event* Duplicate() const override;
};

class EngineLoadWorldEvent : public EngineEvent {
    KV_REFLECTED_CLASS(EngineLoadWorldEvent)

public:
    static PropertyDescriptor s_properties[3];

    EngineLoadWorldEvent() = default;
    ~EngineLoadWorldEvent() override;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    Event* Duplicate() const override;

    // A request names a world, or a world and then its entry portal: a new
    // world drops the portal of the previous one.
    void SetWorldToLoad(ObjectID world);
    // Keeps WorldToLoad.
    void SetTransitionPortal(const Handle& portal);

    ObjectID WorldToLoad = 0;
    Handle TransitionPortal;
    Handle TransitionProfile;

private:
    void CopyFields(EngineLoadWorldEvent* copy) const;
};

// Sends a copy of its template at once to the engine channel, whatever its delay.
class EngineLoadWorldEventSeed : public EventSeed {
    KV_REFLECTED_CLASS(EngineLoadWorldEventSeed)

public:
    Object* Clone(Object* destination) const override;
    // The copy's sender is self; context and activator play no part.
    void Emit(void* context, ManagedObject* self, ManagedObject* activator) override;
    void CreateTemplate() override;

    // The seed a description with a world-load template builds; null for any other template.
    static EngineLoadWorldEventSeed* CreateFromDesc(const EventDesc* description);
};

// The engine's receiver of world-load requests: joins the engine channel when
// made and leaves it when detached.
class EngineLoadWorldEventListener : public EventListener {
    KV_REFLECTED_CLASS(EngineLoadWorldEventListener)

public:
    EngineLoadWorldEventListener();
    ~EngineLoadWorldEventListener() override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    // Asks the global loading screen for the world, portal and profile.
    void OnEngineLoadWorld(EngineLoadWorldEvent* event);

private:
    class Handler : public EventHandler {
    public:
        explicit Handler(EngineLoadWorldEventListener* owner)
            : EventHandler(EngineLoadWorldEvent::kClassID), m_owner(owner) {}
        void Invoke(Event* event) override { m_owner->OnEngineLoadWorld(static_cast<EngineLoadWorldEvent*>(event)); }

    private:
        EngineLoadWorldEventListener* m_owner;
    };
    bool m_joined = false;
};
