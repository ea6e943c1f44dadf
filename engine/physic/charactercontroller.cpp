#include "engine/physic/charactercontroller.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor CharacterController::s_classDescriptor =
    Engine::DescribeClass<CharacterController>("CharacterController", PhysicComponent::kClassID);

void CharacterController::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
