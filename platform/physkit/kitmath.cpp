#include "platform/physkit/kitmath.h"

namespace PhysKit {

void Transform::SetRotation(const float q[4]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // Row i is the image of axis i under the rotation.
    rows[0] = Vector4{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
    rows[1] = Vector4{2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
    rows[2] = Vector4{2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
}

Vector4 Transform::RotateVector(const Vector4& v) const {
    return Vector4{v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x,
                   v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
                   v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z, 0};
}

Vector4 Transform::TransformPoint(const Vector4& p) const {
    const Vector4 r = RotateVector(p);
    return Vector4{r.x + rows[3].x, r.y + rows[3].y, r.z + rows[3].z, 0};
}

} // namespace PhysKit
