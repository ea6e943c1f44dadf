#include "engine/entity.h"

#include "engine/classfactory.h"
#include "engine/classmanager.h"
#include "engine/hierarchy.h"

constinit ClassDescriptor Entity::s_classDescriptor =
    Engine::DescribeClass<Entity>("Entity", ManagedObject::kClassID);

void Entity::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Entity::Entity() : m_worldMatrix(*zefMatrix44::Identity()) {}

const zefMatrix44& Entity::GetWorldMatrix() const {
    return m_hierarchy ? m_hierarchy->GetWorldMatrix() : m_worldMatrix;
}

void Entity::SetWorldMatrix(const zefMatrix44& matrix) {
    if (m_hierarchy)
        m_hierarchy->SetWorldMatrix(matrix);
    else
        m_worldMatrix = matrix;
}

zefVector4 Entity::GetPosition() const { return GetWorldMatrix().GetTranslation(); }

zefQuaternion Entity::GetRotation() const { return zefQuaternion::FromMatrix(GetWorldMatrix()); }
