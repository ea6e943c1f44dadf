#include "system/math/segment.h"

#include "system/math/matrix44.h"
#include "system/math/orientedbox.h"
#include "system/math/plane.h"
#include "system/math/vector3dot.h"

#include <cmath>

namespace {

using Math::Dot;

zefVector3 Along(const zefVector3& a, const zefVector3& d, double t) {
    return zefVector3{static_cast<float>(a.x + t * d.x), static_cast<float>(a.y + t * d.y),
                      static_cast<float>(a.z + t * d.z)};
}

constexpr float kTolerance = 0.0005f;

} // namespace

void Segment::Set(const zefVector3& s, const zefVector3& e) {
    start = s;
    end = e;
}

void Segment::Translate(const zefVector3& v) {
    start = zefVector3::Add(start, v);
    end = zefVector3::Add(end, v);
}

void Segment::Transform(const zefMatrix44& m) {
    start = m.TransformPoint(start);
    end = m.TransformPoint(end);
}

void Segment::Rotate(const zefVector3& axis, float angle) {
    Transform(zefMatrix44::FromAxisAngle(zefVector4::FromVector3(axis), angle));
}

bool Segment::IntersectsPlane(const Plane& plane) const {
    const zefVector3 n = plane.GetNormal();
    const double g = Dot(zefVector3::Sub(start, end), n);
    if (std::fabs(g) <= kTolerance)
        return false;
    const double t = (Dot(n, start) + plane.d) / g;
    return t >= 0.0 && t <= 1.0;
}

bool Segment::IntersectPlane(const Plane& plane, zefVector3* point) const {
    const zefVector3 n = plane.GetNormal();
    const zefVector3 dir = zefVector3::Sub(end, start);
    const double g = Dot(n, dir);
    if (std::fabs(g) <= kTolerance)
        return false;
    const double t = -(Dot(n, start) + plane.d) / g;
    if (t < 0.0 || t > 1.0)
        return false;
    *point = Along(start, dir, t);
    return true;
}

bool Segment::ContainsPoint(const zefVector3& p) const {
    const zefVector3 u = zefVector3::Sub(end, start).GetNormalized();
    const bool atEnd = p.IsNearlyEqual(end, kTolerance) ||
                       zefVector3::Sub(end, p).GetNormalized().IsNearlyEqual(u, kTolerance);
    if (!atEnd)
        return false;
    return p.IsNearlyEqual(start, kTolerance) || zefVector3::Sub(p, start).GetNormalized().IsNearlyEqual(u, kTolerance);
}

bool Segment::ProjectPoint(const zefVector3& p, zefVector3* out) const {
    const zefVector3 dir = zefVector3::Sub(end, start);
    const double length = std::sqrt(Dot(dir, dir));
    if (length == 0.0)
        return false;
    const double t = Dot(zefVector3::Sub(p, start), dir) / length;
    if (t < 0.0 || t > length)
        return false;
    *out = Along(start, dir, t / length);
    return true;
}

bool Segment::ClosestApproach(const Segment& other, zefVector3* point) const {
    const zefVector3 u = zefVector3::Sub(end, start), v = zefVector3::Sub(other.end, other.start);
    const zefVector3 n = zefVector3::Cross(u, v);
    const double nn = Dot(n, n);
    if (nn <= kTolerance)
        return false;
    const double s = Dot(zefVector3::Cross(zefVector3::Sub(other.start, start), v), n) / nn;
    *point = Along(start, u, s);
    return true;
}

bool Segment::IntersectsOrientedBox(const OrientedBox& box) const {
    const zefVector3 h = zefVector3::Scale(zefVector3::Sub(end, start), 0.5f);
    const zefVector3 m = zefVector3::Add(start, h);
    const zefVector3 d = zefVector3::Sub(m, box.centre);
    const zefVector3& e = box.halfExtents;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Dot(d, box.axes[i])) > e[i] + std::fabs(Dot(h, box.axes[i])))
            return false;
    const zefVector3 w = zefVector3::Cross(h, d);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const double r = e[j] * std::fabs(Dot(h, box.axes[k])) + e[k] * std::fabs(Dot(h, box.axes[j]));
        if (std::fabs(Dot(w, box.axes[i])) > r)
            return false;
    }
    return true;
}
