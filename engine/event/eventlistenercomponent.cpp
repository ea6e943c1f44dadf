#include "engine/event/eventlistenercomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor EventListenerComponent::s_classDescriptor =
    Engine::DescribeClass<EventListenerComponent>("EventListenerComponent", Component::kClassID);

void EventListenerComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void EventListenerComponent::LoadBinary(BinaryReadStream* stream) {
    Component::LoadBinary(stream);
    m_listener.LoadBinary(stream);
}

Object* EventListenerComponent::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<EventListenerComponent*>(destination)
                             : static_cast<EventListenerComponent*>(
                                   Engine::CreateInstance<EventListenerComponent>(0, nullptr));
    if (copy) {
        CopyComponentPart(copy);
        m_listener.Clone(&copy->m_listener);
    }
    return copy;
}

void EventListenerComponent::Detach() {
    m_listener.Detach();
    Component::Detach();
}
