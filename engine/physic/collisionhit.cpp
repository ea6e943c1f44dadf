#include "engine/physic/collisionhit.h"

#include "engine/component/component.h"
#include "engine/world/entity.h"
#include "engine/object/handlemanager.h"

void CollisionHit::SetComponent(Component* component) {
    m_component = component;
    Entity* owner = component != nullptr ? component->GetOwner() : nullptr;
    if (owner == nullptr) {
        m_entity.Release();
        m_entitySerial = 0;
        return;
    }
    // The entity's existing container takes no manager lock; one is made only for an
    // entity that never had a handle.
    HandleManager* manager = HandleManager::Get();
    HandleContainer* container = manager != nullptr ? manager->GetContainerOf(owner) : nullptr;
    if (container != nullptr)
        m_entity = Handle(container);
    else
        m_entity = Handle(owner);
    m_entitySerial = m_entity.GetObjectID();
}

bool CollisionHit::ValidateComponent() {
    if (m_component == nullptr)
        return false;
    ManagedObject* resolved = m_entity.Get();
    if (resolved == nullptr || resolved != m_component->GetOwner() || m_entity.GetObjectID() != m_entitySerial) {
        m_component = nullptr;
        return false;
    }
    return true;
}

void CollisionHit::SetOrientationMask() {
    m_position.w = 0.0f;
    m_normal.w = 0.0f;
    if (m_normal.z > kOrientationLimit)
        m_orientationMask = kGround;
    else if (m_normal.z < -kOrientationLimit)
        m_orientationMask = kCeiling;
    else
        m_orientationMask = kWall;
}

CollisionHit* CollisionHitArray::Append(uint32_t count) {
    const size_t first = m_hits.size();
    m_hits.resize(first + count);
    return &m_hits[first];
}

CollisionHit* CollisionHitArray::First() { return m_hits.empty() ? nullptr : &m_hits[0]; }

CollisionHit* CollisionHitArray::Next(CollisionHit* hit) {
    const size_t next = size_t(hit - m_hits.data()) + 1;
    return next < m_hits.size() ? &m_hits[next] : nullptr;
}
