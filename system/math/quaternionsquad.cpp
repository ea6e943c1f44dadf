#include "system/math/quaternion.h"

#include <cmath>
#include <numbers>

namespace {

// Below this sine the angle is treated as zero and the vector part passed through.
constexpr float kSmallSine = 0.0005f;

zefQuaternion Weighted(const zefQuaternion& a, float wa, const zefQuaternion& b, float wb) {
    return zefQuaternion::Set(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}

} // namespace

zefQuaternion zefQuaternion::Exp(const zefVector4& v) {
    const float theta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float s = std::sin(theta);
    const float w = std::cos(theta);
    if (std::fabs(s) < kSmallSine)
        return Set(v.x, v.y, v.z, w);
    const float k = s / theta;
    return Set(v.x * k, v.y * k, v.z * k, w);
}

zefVector4 zefQuaternion::Log(const zefQuaternion& q) {
    if (std::fabs(q.w) < 1.0f) {
        const float angle = std::acos(q.w);
        const float s = std::sin(angle);
        if (std::fabs(s) >= kSmallSine) {
            const float k = angle / s;
            return zefVector4::Set(q.x * k, q.y * k, q.z * k, 0.0f);
        }
    }
    return zefVector4::Set(q.x, q.y, q.z, 0.0f);
}

zefQuaternion zefQuaternion::SlerpLong(const zefQuaternion& a, const zefQuaternion& b, float t) {
    const float d = Dot(a, b);
    if (d + 1.0f > kSmallSine) {
        float wa = 1.0f - t, wb = t;
        if (1.0f - d > kSmallSine) {
            const float theta = std::acos(d);
            const float s = std::sin(theta);
            if (s >= kSmallSine) {
                wa = std::sin((1.0f - t) * theta) / s;
                wb = std::sin(t * theta) / s;
            }
        }
        return Weighted(a, wa, b, wb);
    }
    // Opposite keys: turn through a quaternion perpendicular to a.
    const zefQuaternion c = Set(-a.y, a.x, -a.w, a.z);
    const float halfPi = std::numbers::pi_v<float> * 0.5f;
    return Weighted(a, std::sin((1.0f - t) * halfPi), c, std::sin(t * halfPi));
}

zefQuaternion zefQuaternion::SquadControl(const zefQuaternion& previous, const zefQuaternion& current,
                                          const zefQuaternion& next) {
    const zefQuaternion inverse = Inverse(current);
    const zefVector4 toNext = Log(Multiply(inverse, next));
    const zefVector4 toPrevious = Log(Multiply(inverse, previous));
    const zefVector4 v = zefVector4::Set((toNext.x + toPrevious.x) * -0.25f, (toNext.y + toPrevious.y) * -0.25f,
                                         (toNext.z + toPrevious.z) * -0.25f, 0.0f);
    return Multiply(current, Exp(v)).GetNormalized();
}
