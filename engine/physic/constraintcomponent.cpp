#include "engine/physic/constraintcomponent.h"

#include "engine/classfactory.h"
#include "engine/classmanager.h"

constinit ClassDescriptor ConstraintComponent::s_classDescriptor =
    Engine::DescribeClass<ConstraintComponent>("ConstraintComponent", Component::kClassID);

void ConstraintComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
