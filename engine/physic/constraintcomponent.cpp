#include "engine/physic/constraintcomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor ConstraintComponent::s_classDescriptor =
    Engine::DescribeClass<ConstraintComponent>("ConstraintComponent", Component::kClassID);

void ConstraintComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
