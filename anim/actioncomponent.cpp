#include "anim/actioncomponent.h"

#include "anim/animcomponent.h"
#include "anim/skeletoncomponent.h"

#include "anim/action.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "system/curves/pathdeformer.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor ActionComponent::s_properties[1] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("PathDeformer"),
     PathDeformer::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(ActionComponent, m_pathDeformer)), nullptr, nullptr, 0},
};

constinit ClassDescriptor ActionComponent::s_classDescriptor =
    Engine::DescribeClass<ActionComponent>("ActionComponent", Component::kClassID, 0, ActionComponent::s_properties, 1);

void ActionComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace Animation {
void RegisterActionClasses() {
    Action::RegisterClass();
    ActionComponent::RegisterClass();
    AnimComponent::RegisterClass();
    SkeletonComponent::RegisterClass();
}
} // namespace Animation

ActionComponent::~ActionComponent() { Object::Delete(m_pathDeformer); }

void ActionComponent::SetPathDeformer(PathDeformer* deformer) {
    if (deformer == m_pathDeformer)
        return;
    Object::Delete(m_pathDeformer);
    m_pathDeformer = deformer;
}

const ActionContext* ActionContext::OfEntity(const Entity* entity) {
    const Component* component = entity ? entity->GetComponent(ActionComponent::GetStaticClassInfo()) : nullptr;
    return component ? static_cast<const ActionComponent*>(component)->GetActionContext() : nullptr;
}

bool ActionComponent::UpdatePathDeformer(float worldTimeStep, bool hasWorld) {
    if (!m_pathDeformer)
        return false;
    m_pathDeformer->AddInputTime(hasWorld && !m_held ? worldTimeStep : 0.0f);
    if (!m_pathDeformer->Update())
        return false;
    Entity* owner = GetOwner();
    if (!owner)
        return false;
    const PathDeformerCommunicationZone& zone = m_pathDeformer->GetCommunicationZone();
    zefMatrix44 world;
    zefQuaternion::ToMatrix(&world, zone.m_outputRotation);
    world.SetTranslation(zone.m_outputTransition);
    owner->SetWorldMatrixDirect(world, true);
    return true;
}
