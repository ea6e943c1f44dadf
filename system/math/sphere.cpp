#include "system/math/sphere.h"

#include "system/math/orientedbox.h"
#include "system/math/plane.h"
#include "system/math/segment.h"
#include "system/math/vector3dot.h"

#include <cmath>

namespace {

using Math::Dot;

} // namespace

bool Sphere::ContainsPoint(const zefVector3& p) const {
    const zefVector3 d = zefVector3::Sub(p, centre);
    return Dot(d, d) <= static_cast<double>(radius) * radius;
}

bool Sphere::IntersectsPlane(const Plane& plane) const {
    const double s = Dot(plane.GetNormal(), centre) + plane.d;
    return s >= -radius && s <= radius;
}

bool Sphere::IntersectsSphere(const Sphere& other) const {
    const zefVector3 d = zefVector3::Sub(other.centre, centre);
    const double r = static_cast<double>(radius) + other.radius;
    return Dot(d, d) <= r * r;
}

bool Sphere::IntersectSegment(const Segment& segment, float* distance) const {
    const zefVector3 dir = zefVector3::Sub(segment.end, segment.start);
    const double segLength2 = Dot(dir, dir);
    const zefVector3 u = dir.GetNormalized();
    const zefVector3 L = zefVector3::Sub(centre, segment.start);
    const double r2 = static_cast<double>(radius) * radius;
    const double t = Dot(L, u);
    const double ll = Dot(L, L);
    const double h2 = ll - t * t;
    if (r2 < h2)
        return false;
    if (t < 0.0 && r2 < ll)
        return false;
    const double half = std::sqrt(r2 - h2);
    const double along = ll < r2 ? t + half : t - half;
    if (distance != nullptr)
        *distance = static_cast<float>(along);
    return segLength2 > along * along;
}

bool Sphere::IntersectsOrientedBox(const OrientedBox& box) const {
    // The centre measured along each box axis: the box's own frame.
    const zefVector3 d = zefVector3::Sub(centre, box.centre);
    double excess = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double local = Dot(d, box.axes[i]);
        const double e = box.halfExtents[i];
        const double x = local > e ? local - e : local < -e ? -e - local : 0.0;
        excess += x * x;
    }
    return excess <= static_cast<double>(radius) * radius;
}
