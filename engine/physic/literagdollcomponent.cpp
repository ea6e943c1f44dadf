#include "engine/physic/literagdollcomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor LiteRagdollComponent::s_classDescriptor =
    Engine::DescribeClass<LiteRagdollComponent>("LiteRagdollComponent", Component::kClassID);

void LiteRagdollComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void LiteRagdollComponent::Update() {}
