#include "camera/cameramath.h"

#include <cmath>

namespace CameraMath {

void LookAtMatrix(zefMatrix44* out, const zefVector4& from, const zefVector4& to, const zefVector4& up) {
    constexpr float kParallel = 0.99f;
    const zefVector4 d = zefVector4::Sub(to, from);
    const zefVector4 forward = zefVector4::DivScalar(d, d.Length());
    zefVector4 u = up;
    if (std::fabs(zefVector4::Dot(u, forward)) > kParallel)
        u = zefVector4::UnitY();
    out->row[0] = zefVector4::Cross3(forward, u).GetNormalized();
    out->row[1] = forward;
    out->row[2] = zefVector4::Cross3(out->row[0], forward);
    out->row[3] = zefVector4::Set(from.x, from.y, from.z, 1.0f);
}

} // namespace CameraMath

zefQuaternion* LookAtRotation(zefQuaternion* out, const zefVector4& from, const zefVector4& to, const zefVector4& up) {
    constexpr float kNearest = 0.1f;
    zefVector4 target = to;
    if (zefVector4::Sub(to, from).Length() < kNearest)
        target = zefVector4::Add(target, zefVector4::Set(kNearest, kNearest, kNearest, 0.0f));
    zefMatrix44 m;
    CameraMath::LookAtMatrix(&m, from, target, up);
    *out = zefQuaternion::FromMatrix(m);
    return out;
}
