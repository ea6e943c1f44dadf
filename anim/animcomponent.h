#pragma once
// The animation side's requests to a character controller.

#include "system/math/vector4.h"

#include <cstdint>

class CharacterController;

class AnimComponent {
public:
    // Records the position on the controller's pending record, flagged pending, with
    // the mode; the controller moves there on its next step.
    static void SetPendingPosition(CharacterController* controller, const zefVector4& position, int32_t mode);
};
