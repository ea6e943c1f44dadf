#include "anim/animcomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/physic/charactercontroller.h"

constinit ClassDescriptor AnimComponent::s_classDescriptor =
    Engine::DescribeClass<AnimComponent>("AnimComponent", Component::kClassID);

void AnimComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void AnimComponent::SetPendingPosition(CharacterController* controller, const zefVector4& position, int32_t mode) {
    CharacterController::PendingRecord* pending = controller->GetPendingRw();
    pending->position = position;
    pending->mode = mode;
    pending->flags |= CharacterController::kPositionPending;
}
