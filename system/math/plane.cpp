#include "system/math/plane.h"

#include "system/math/sphere.h"

#include <cmath>

namespace {

double DotN(const Plane& p, const zefVector3& v) {
    return static_cast<double>(p.nx) * v.x + static_cast<double>(p.ny) * v.y + static_cast<double>(p.nz) * v.z;
}

} // namespace

void Plane::Set(const zefVector3& normal, float dist) {
    nx = normal.x;
    ny = normal.y;
    nz = normal.z;
    d = dist;
}

void Plane::Clear() { nx = ny = nz = d = 0.0f; }

void Plane::FromNormalAndPoint(const zefVector3& n, const zefVector3& p) {
    Set(n, 0.0f);
    d = static_cast<float>(-DotN(*this, p));
}

void Plane::FromThreePoints(const zefVector3& a, const zefVector3& b, const zefVector3& c) {
    const zefVector3 n = zefVector3::Cross(zefVector3::Sub(b, a), zefVector3::Sub(c, a)).GetNormalized();
    FromNormalAndPoint(n, a);
}

bool Plane::Normalize() {
    const double length = std::sqrt(DotN(*this, GetNormal()));
    if (length <= 0.0005)
        return false;
    nx = static_cast<float>(nx / length);
    ny = static_cast<float>(ny / length);
    nz = static_cast<float>(nz / length);
    d = static_cast<float>(d / length);
    return true;
}

Plane Plane::GetNormalized() const {
    Plane p = *this;
    if (!p.Normalize())
        p.Clear();
    return p;
}

float Plane::Distance(const zefVector3& p) const { return static_cast<float>(DotN(*this, p) + d); }

void Plane::ProjectPoint(const zefVector3& p, zefVector3* out) const {
    const double length = std::sqrt(DotN(*this, GetNormal()));
    const double k = (DotN(*this, p) + d) / length;
    *out = zefVector3{static_cast<float>(p.x - k * nx), static_cast<float>(p.y - k * ny),
                      static_cast<float>(p.z - k * nz)};
}

bool Plane::IsNearlyEqual(const Plane& other) const {
    return GetNormal().IsNearlyEqual(other.GetNormal(), 0.001f) && std::fabs(d - other.d) <= 0.001f;
}

bool Plane::IntersectsSphere(const Sphere& sphere) const { return sphere.IntersectsPlane(*this); }
