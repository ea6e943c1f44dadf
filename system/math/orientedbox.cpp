#include "system/math/orientedbox.h"

#include "system/math/matrix44.h"
#include "system/math/plane.h"
#include "system/math/vector3dot.h"

#include <cmath>

namespace {

using Math::Dot;

// Keeps near-parallel edge pairs from producing a cross axis of noise.
constexpr double kParallelSlack = 1e-6;

} // namespace

void OrientedBox::FromTwoPoints(const zefVector3& a, const zefVector3& b) {
    halfExtents = zefVector3::Scale(zefVector3::Sub(b, a), 0.5f);
    centre = zefVector3::Add(a, halfExtents);
    axes[0] = zefVector3{1.0f, 0.0f, 0.0f};
    axes[1] = zefVector3{0.0f, 1.0f, 0.0f};
    axes[2] = zefVector3{0.0f, 0.0f, 1.0f};
}

void OrientedBox::Set(const zefVector3& c, const zefVector3 boxAxes[3], const zefVector3& half) {
    centre = c;
    for (int i = 0; i < 3; ++i)
        axes[i] = boxAxes[i].GetNormalized();
    halfExtents = half;
}

void OrientedBox::Rotate(const zefVector3& axis, float angle) {
    const zefMatrix44 m = zefMatrix44::FromAxisAngle(zefVector4::FromVector3(axis), angle);
    centre = m.TransformPoint(centre);
    for (zefVector3& a : axes)
        a = m.TransformVector(zefVector4::FromVector3(a)).ToVector3();
}

bool OrientedBox::ContainsPoint(const zefVector3& p) const {
    const zefVector3 d = zefVector3::Sub(p, centre);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Dot(d, axes[i])) > halfExtents[i])
            return false;
    return true;
}

bool OrientedBox::IntersectsPlane(const Plane& plane) const {
    const zefVector3 n = plane.GetNormal();
    double r = 0.0;
    for (int i = 0; i < 3; ++i)
        r += std::fabs(Dot(n, axes[i])) * halfExtents[i];
    return std::fabs(Dot(n, centre) + plane.d) <= r;
}

bool OrientedBox::IntersectsOrientedBox(const OrientedBox& other) const {
    double R[3][3], AR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(axes[i], other.axes[j]);
            AR[i][j] = std::fabs(R[i][j]) + kParallelSlack;
        }
    const zefVector3 tw = zefVector3::Sub(other.centre, centre);
    const double T[3] = {Dot(tw, axes[0]), Dot(tw, axes[1]), Dot(tw, axes[2])};
    const double a[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    const double b[3] = {other.halfExtents.x, other.halfExtents.y, other.halfExtents.z};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(T[i]) > a[i] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2])
            return false;
    for (int j = 0; j < 3; ++j) {
        const double proj = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
        if (std::fabs(proj) > a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j] + b[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const double ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
            const double rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
            if (std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]) > ra + rb)
                return false;
        }
    }
    return true;
}
