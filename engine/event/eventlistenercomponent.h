#pragma once
// The component through which an entity receives the events addressed to it.

#include "engine/component/component.h"
#include "sound/eventlistener.h"

class EventListenerComponent : public Component {
    KV_REFLECTED_CLASS(EventListenerComponent)

public:
    EventListenerComponent() = default;
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    EventListener* GetListener() { return &m_listener; }

private:
    EventListener m_listener;
};
