#include "engine/physic/physiccomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "anim/actioncomponent.h"
#include "engine/world/entity.h"

constinit ClassDescriptor PhysicComponent::s_classDescriptor =
    Engine::DescribeClass<PhysicComponent>("PhysicComponent", Component::kClassID);

void PhysicComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

PhysicBody* PhysicComponent::GetBody(int32_t) { return nullptr; }

bool PhysicComponent::GetBodyWorldTransform(int32_t index, PhysKit::Transform* out) {
    PhysicBody* body = GetBody(index);
    if (body == nullptr)
        return false;
    *out = body->m_kitTransform;
    return true;
}

void PhysicComponent::ApplyImpact(const ImpactRecord&) {}

void PhysicComponent::UpdateGatherActionData() {
    Entity* owner = GetOwner();
    GatherActionData(owner ? static_cast<ActionComponent*>(owner->GetComponent(ActionComponent::GetStaticClassDescriptor()))
                           : nullptr);
}

void PhysicComponent::GatherActionData(ActionComponent*) {}
