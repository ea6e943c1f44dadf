#include "engine/physic/physicclasses.h"

#include "engine/physic/charactercontroller.h"
#include "engine/physic/constraintcomponent.h"
#include "engine/physic/literagdollcomponent.h"
#include "engine/physic/multiinertcomponent.h"
#include "engine/physic/objectshape.h"
#include "engine/physic/physiccomponent.h"

namespace Engine {

void RegisterPhysicClasses() {
    PhysicComponent::RegisterClass();
    MultiInertComponent::RegisterClass();
    CharacterController::RegisterClass();
    ConstraintComponent::RegisterClass();
    ObjectShape::RegisterClass();
    LiteRagdollComponent::RegisterClass();
}

} // namespace Engine
