#pragma once
// Look-at frames of the cameras and of everything that orients itself towards a point:
// +y of the frame looks at the target, z is up as far as the up vector allows.

#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

namespace CameraMath {

// Rows: right = normalise(forward × up), forward = (to - from) normalised, up' = right ×
// forward, translation = from. An up vector within 0.99 of the forward line is
// replaced by (0, 1, 0, 0). from and to must differ.
void LookAtMatrix(zefMatrix44* out, const zefVector4& from, const zefVector4& to, const zefVector4& up);

} // namespace CameraMath

// The rotation of LookAtMatrix; a target closer than 0.1 to the eye is first moved by
// (0.1, 0.1, 0.1), so coincident points still give a rotation.
zefQuaternion* LookAtRotation(zefQuaternion* out, const zefVector4& from, const zefVector4& to, const zefVector4& up);
