#pragma once
// The animation component: the world pipeline runs its animation update once per
// frame. It also carries the animation side's requests to a character controller.

#include "engine/component/component.h"
#include "system/math/vector4.h"

#include <cstdint>

class CharacterController;

class AnimComponent : public Component {
    KV_REFLECTED_CLASS(AnimComponent)

public:
    AnimComponent() = default;

    virtual void UpdateAnimation() {}

    // Records the position on the controller's pending record, flagged pending, with
    // the mode; the controller moves there on its next step.
    static void SetPendingPosition(CharacterController* controller, const zefVector4& position, int32_t mode);
};
