#include "anim/animcomponent.h"

#include "engine/physic/charactercontroller.h"

void AnimComponent::SetPendingPosition(CharacterController* controller, const zefVector4& position, int32_t mode) {
    CharacterController::PendingRecord* pending = controller->GetPendingRw();
    pending->position = position;
    pending->mode = mode;
    pending->flags |= CharacterController::kPositionPending;
}
