#include "system/math/vector3.h"

namespace {
constexpr zefVector3 kZero3{0.0f, 0.0f, 0.0f};
}

const zefVector3& zefVector3::Zero() { return kZero3; }

zefVector3 zefVector3::RotateAroundAxis(const zefVector3& v, float angle, const zefVector3& axis) {
    // v·cos + (k × v)·sin + k·(k·v)·(1 - cos), all in double.
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    const double kx = axis.x, ky = axis.y, kz = axis.z;
    const double vx = v.x, vy = v.y, vz = v.z;
    const double kv = (kx * vx + ky * vy + kz * vz) * (1.0 - c);
    return {static_cast<float>(vx * c + (ky * vz - kz * vy) * s + kx * kv),
            static_cast<float>(vy * c + (kz * vx - kx * vz) * s + ky * kv),
            static_cast<float>(vz * c + (kx * vy - ky * vx) * s + kz * kv)};
}
