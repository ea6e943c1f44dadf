#include "engine/world/entity.h"

#include "engine/event/eventlistenercomponent.h"

#include "ai/aicomponent.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/component/component.h"
#include "engine/world/cullingparameters.h"
#include "engine/world/hierarchy.h"
#include "engine/world/world.h"
#include "engine/physic/charactercontroller.h"

constinit ClassDescriptor Entity::s_classDescriptor =
    Engine::DescribeClass<Entity>("Entity", ManagedObject::kClassID);

void Entity::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Entity::Entity() : m_worldMatrix(*zefMatrix44::Identity()), m_localMatrix(*zefMatrix44::Identity()) {}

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

bool Entity::AddToWorld(World* world, bool, bool) {
    if (world == nullptr || m_world != nullptr)
        return false;
    m_world = world;
    world->AddToEntityArray(this);
    SmallArray<int32_t> lists;
    for (Component* component : m_components) {
        lists.Clear();
        component->GetUpdateLists(&lists);
        for (int32_t list : lists)
            world->GetEntityManager().AddToUpdateList(component, list);
    }
    for (Component* component : m_components)
        component->OnAddToWorld(world);
    return true;
}

bool Entity::RemoveFromWorld(World* world, bool, bool) {
    if (world == nullptr || m_world != world)
        return false;
    for (Component* component : m_components)
        component->OnRemoveFromWorld(world);
    SmallArray<int32_t> lists;
    for (Component* component : m_components) {
        lists.Clear();
        component->GetUpdateLists(&lists);
        for (int32_t list : lists)
            world->GetEntityManager().RemoveFromUpdateList(component, list);
    }
    world->RemoveFromEntityArray(this);
    m_world = nullptr;
    return true;
}

void Entity::UpdateCullingFlags(const CullingParameters* parameters) {
    if (parameters == nullptr)
        return;
    const zefVector4 position = GetOwnWorldMatrix().GetTranslation();
    bool inside = true;
    if (parameters->frustum != nullptr)
        for (int32_t i = 0; i < 6 && inside; ++i) {
            const zefVector4& plane = parameters->frustum[i];
            const float distance = plane.x * position.x + plane.y * position.y + plane.z * position.z + plane.w;
            inside = distance >= -m_cullingRadius;
        }
    m_visible = inside;
    m_sizeCulled = false;
    if (parameters->sizeCulling != 0 && (parameters->layerMask & (1u << m_cullingLayer)) != 0) {
        const float dx = position.x - parameters->cameraPosition.x;
        const float dy = position.y - parameters->cameraPosition.y;
        const float dz = position.z - parameters->cameraPosition.z;
        const float squaredDistance = dx * dx + dy * dy + dz * dz;
        // The radius as seen at the screen: small and far entities are culled.
        const float seen = squaredDistance * parameters->screenFactor * parameters->screenFactor;
        const float squaredRadius = m_cullingRadius * m_cullingRadius;
        m_sizeCulled = seen > parameters->squaredFarLimit * squaredRadius && seen > parameters->squaredNearLimit;
    }
}

void Entity::SetParentLink(HierarchyConstraint link, const zefMatrix44* localMatrix, int32_t value) {
    m_parentLink = link;
    if (localMatrix)
        m_localMatrix = *localMatrix;
    m_parentLinkValue = value;
}
