#include "engine/world/entity.h"

#include "engine/event/eventlistenercomponent.h"

#include "ai/aicomponent.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/component/component.h"
#include "engine/world/hierarchy.h"
#include "engine/physic/charactercontroller.h"

constinit ClassDescriptor Entity::s_classDescriptor =
    Engine::DescribeClass<Entity>("Entity", ManagedObject::kClassID);

void Entity::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Entity::Entity() : m_worldMatrix(*zefMatrix44::Identity()) {}

const zefMatrix44& Entity::GetWorldMatrix() const {
    // Bringing the matrix up to date changes the cached value only.
    return m_hierarchy ? Hierarchy::GetWorldMatrix(const_cast<Entity*>(this)) : m_worldMatrix;
}

void Entity::SetWorldMatrixDirect(const zefMatrix44& matrix, bool notifyComponents) {
    m_worldMatrix = matrix;
    m_transformDirty = true;
    if (!notifyComponents)
        return;
    for (Component* component : m_components)
        component->OnTransformUpdate(&m_worldMatrix);
}

bool Entity::AddComponent(Component* component) {
    const uint32_t size = m_components.GetSize();
    if (!component || m_components.PushBack(component) == size)
        return false;
    component->SetOwner(this);
    if (m_eventListenerIndex < 0 && component->IsKindOfID(EventListenerComponent::kClassID))
        m_eventListenerIndex = int32_t(size);
    return true;
}

EventListenerComponent* Entity::GetEventListenerComponent() const {
    return m_eventListenerIndex < 0 ? nullptr : static_cast<EventListenerComponent*>(m_components[m_eventListenerIndex]);
}

Component* Entity::GetComponent(const ClassDescriptor* descriptor) const {
    for (Component* component : m_components)
        if (component->IsKindOf(descriptor))
            return component;
    return nullptr;
}

zefVector4 Entity::GetPosition() const { return GetWorldMatrix().GetTranslation(); }

zefQuaternion Entity::GetRotation() const { return zefQuaternion::FromMatrix(GetWorldMatrix()); }

CharacterController* Entity::GetCharacterController() const {
    return static_cast<CharacterController*>(GetComponent(CharacterController::GetStaticClassDescriptor()));
}

AIComponent* Entity::GetAIComponent() const {
    return static_cast<AIComponent*>(GetComponent(AIComponent::GetStaticClassDescriptor()));
}
