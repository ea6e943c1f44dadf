#include "system/math/vector4.h"

#include "system/math/quaternion.h"

namespace {

// The arc cosine with the end cases that rounding produces near equal and opposite vectors.
float ClampedAngle(float c) {
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return Math::Pi;
    return Math::Acos(c);
}

} // namespace

zefVector4 zefVector4::FromSpherical(const zefVector4& origin, float heading, float pitch, float length) {
    const float cp = Math::Cos(pitch), sp = Math::Sin(pitch);
    const float ch = Math::Cos(heading), sh = Math::Sin(heading);
    return Add(origin, Set(length * cp * sh, length * cp * ch, length * sp, 0.0f));
}

void zefVector4::ToSpherical(const zefVector4& a, const zefVector4& b, float* heading, float* pitch,
                             float* distance) {
    const zefVector4 d = Sub(a, b);
    const float length = d.Length();
    *distance = length;
    if (length <= Math::DefaultEpsilon) {
        *pitch = 0.0f;
    } else {
        float s = d.z / length;
        s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        *pitch = Math::Asin(s);
    }
    *heading = Math::Atan2(d.x, d.y);
}

float zefVector4::CosAngle(const zefVector4& a, const zefVector4& b) {
    return Dot(a.GetNormalized(), b.GetNormalized());
}

float zefVector4::Angle(const zefVector4& a, const zefVector4& b) { return ClampedAngle(CosAngle(a, b)); }

float zefVector4::SignedAngle(const zefVector4& a, const zefVector4& b, const zefVector4& axis) {
    const float angle = ClampedAngle(Dot(a, b));
    return Dot(Cross3(a, b), axis) < 0.0f ? -angle : angle;
}

float zefVector4::SignedAngleNormalized(const zefVector4& a, const zefVector4& b, const zefVector4& axis) {
    return SignedAngle(a.GetNormalized(), b.GetNormalized(), axis.GetNormalized());
}

zefVector4 zefVector4::RotateAroundAxis(const zefVector4& v, const zefVector4& axis, float angle) {
    const zefQuaternion q = zefQuaternion::FromAxisAngle(axis, angle);
    return zefQuaternion::RotateVector(q, v.GetNormalized()).GetNormalized();
}
