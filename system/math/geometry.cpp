#include "system/math/geometry.h"

#include "system/math/functions.h"

#include "kestle/thread/clock.h"

#include <atomic>
#include <cfloat>
#include <cmath>

namespace Math {

namespace {

// The camera proxy's clock, read by the aim routines.
std::atomic<const System::Clock*> g_aimClock{nullptr};

float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

zefVector4 Min4(const zefVector4& a, const zefVector4& b) { return zefVector4::From(_mm_min_ps(a.Load(), b.Load())); }
zefVector4 Max4(const zefVector4& a, const zefVector4& b) { return zefVector4::From(_mm_max_ps(a.Load(), b.Load())); }

constexpr zefVector4 kUp{0.0f, 0.0f, 1.0f, 0.0f};

} // namespace

void SetAimClock(const System::Clock* clock) { g_aimClock.store(clock, std::memory_order_release); }

float GetAimStepSeconds() {
    const System::Clock* clock = g_aimClock.load(std::memory_order_acquire);
    return clock ? clock->GetStepSeconds() : 0.0f;
}

float SignedAngleAroundAxis(const zefVector4& axis, const zefVector4& reference, const zefVector4& v) {
    zefVector4 p = zefVector4::Sub(v, zefVector4::GetScaled(axis, zefVector4::Dot3(v, axis)));
    p = zefVector4::DivScalar(p, p.Length3());
    const float angle = Acos(Clamp(zefVector4::Dot3(p, reference), -1.0f, 1.0f));
    return zefVector4::Dot3(zefVector4::Cross3(reference, p), axis) < 0.0f ? -angle : angle;
}

zefVector4* ClampAngleAroundAxis(const zefVector4& axis, const zefVector4& reference, float lo, float hi,
                                 zefVector4* v) {
    constexpr float kParallel = 0.001f;
    if (zefVector4::Cross3(*v, axis).IsWithinAbs(kParallel))
        return v;
    const float e = SignedAngleAroundAxis(axis, reference, *v);
    const float clamped = std::fmin(std::fmax(e, lo), hi);
    *v = zefQuaternion::RotateVector(zefQuaternion::FromAxisAngle(axis, -e), *v);
    *v = zefQuaternion::RotateVector(zefQuaternion::FromAxisAngle(axis, clamped), *v);
    return v;
}

zefVector4* ClampHeadingDifference(zefVector4* v, const zefVector4& reference, float lo, float hi) {
    const float c = zefVector4::SignedAngleNormalized(*v, reference, kUp);
    const float sign = c >= 0.0f ? 1.0f : -1.0f;
    const float magnitude = std::fabs(c);
    if (magnitude < lo)
        *v = zefVector4::RotateAroundAxis(reference, kUp, -lo * sign);
    else if (magnitude > hi)
        *v = zefVector4::RotateAroundAxis(reference, kUp, -hi * sign);
    return v;
}

zefVector4* ClampToCone(zefVector4* v, const zefVector4& axisIn, float maxAngle) {
    constexpr float kUnitTolerance = 0.001f;
    zefVector4 axis = axisIn;
    const float lengthSquared = axis.LengthSquared();
    if (std::fabs(lengthSquared - 1.0f) > kUnitTolerance)
        axis = zefVector4::DivScalar(axis, ClampAwayFromZero(axis.Length()));
    const float h = zefVector4::Dot(*v, axis);
    const zefVector4 p = zefVector4::Sub(*v, zefVector4::GetScaled(axis, h));
    const float r = p.Length();
    if (maxAngle > Atan2(r, h))
        return v;
    const float length = v->Length();
    const zefVector4 side = zefVector4::GetScaled(zefVector4::DivScalar(p, ClampAwayFromZero(r)), Sin(maxAngle));
    *v = zefVector4::GetScaled(zefVector4::Add(side, zefVector4::GetScaled(axis, Cos(maxAngle))), length);
    return v;
}

float AngleFromXAxis(const zefVector4& v) {
    const zefVector4 n = zefVector4::DivScalar(v, v.Length2());
    return zefVector4::SignedAngle(zefVector4::UnitX(), n, kUp);
}

float AimAngle(const zefVector4& from, const zefVector4& to, float offset, float current, float rate) {
    const zefVector4 d = zefVector4::Sub(to, from);
    const float length = d.Length();
    float angle;
    if (std::fabs(length) <= DefaultEpsilon) {
        angle = static_cast<float>(static_cast<double>(current) +
                                   static_cast<double>(rate) * GetAimStepSeconds());
    } else {
        const zefVector4 n = zefVector4::DivScalar(d, length);
        const float q = zefVector4::SignedAngle(zefVector4::UnitX(), n, kUp);
        const float k = Clamp(static_cast<float>(static_cast<double>(offset) / length), -1.0f, 1.0f);
        angle = q - Asin(k);
    }
    return WrapAngle(angle);
}

zefVector4* AimDirectionAndAngles(zefVector4* out, const zefVector4& from, const zefVector4& to,
                                  float currentAngle, float angleRate, float currentPitch, float pitchRate) {
    const zefVector4 d = zefVector4::Sub(to, from);
    const float sum = static_cast<float>(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    const float g = Sqrt(sum);
    if (std::fabs(g) <= DefaultEpsilon) {
        const double s = GetAimStepSeconds();
        out->z = static_cast<float>(currentAngle + angleRate * s);
        out->w = static_cast<float>(currentPitch + pitchRate * s);
        return out;
    }
    out->x = d.x / g;
    out->y = d.y / g;
    out->z = Atan2(out->y, out->x);
    // A target steeper than 45 degrees would leave the arc sine's domain: it aims straight
    // up or down instead.
    out->w = Asin(Clamp(d.z / g, -1.0f, 1.0f));
    return out;
}

zefVector4* ClosestPointOnSegment(zefVector4* out, const zefVector4& p, const zefVector4& a, const zefVector4& b) {
    const zefVector4 d = zefVector4::Sub(b, a);
    const float s = zefVector4::Dot3(zefVector4::Sub(p, a), d);
    if (s <= 0.0f) {
        *out = a;
        return out;
    }
    const double dd = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
    if (static_cast<double>(s) >= dd) {
        *out = b;
        return out;
    }
    *out = zefVector4::Add(a, zefVector4::GetScaled(d, static_cast<float>(s / dd)));
    return out;
}

zefVector4* ProjectAlongDirectionOntoPlane(zefVector4* out, const zefVector4& p, const zefVector4& planePoint,
                                           const zefVector4& normal, const zefVector4& direction) {
    *out = zefVector4::Zero();
    float c = zefVector4::Dot(normal, direction);
    if (c == 0.0f)
        return out;
    c = Clamp(c, -1.0f, 1.0f);
    const double t = -static_cast<double>(zefVector4::Dot(zefVector4::Sub(p, planePoint), normal)) / c;
    *out = zefVector4::Add(p, zefVector4::GetScaled(direction, static_cast<float>(t)));
    return out;
}

zefVector4* ProjectOntoRectangle(zefVector4* out, const zefVector4& p, const zefVector4& origin,
                                 const zefVector4& normal, const zefVector4& u, const zefVector4& v, float lengthU,
                                 float lengthV, const zefVector4& direction) {
    ProjectAlongDirectionOntoPlane(out, p, origin, normal, direction);
    const float hu = zefVector4::Dot(zefVector4::Sub(*out, origin), u);
    if (hu < 0.0f || hu > lengthU)
        *out = zefVector4::Sub(*out, zefVector4::GetScaled(u, hu));
    const float hv = zefVector4::Dot(zefVector4::Sub(*out, origin), v);
    if (hv < 0.0f || hv > lengthV)
        *out = zefVector4::Sub(*out, zefVector4::GetScaled(v, hv));
    return out;
}

bool Barycentric(const zefVector3 triangle[3], const zefVector3& p, zefVector3* out) {
    const zefVector3& a = triangle[0];
    const zefVector3& b = triangle[1];
    const zefVector3& c = triangle[2];
    const zefVector3 n = zefVector3::Cross(zefVector3::Sub(b, a), zefVector3::Sub(c, b));
    const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
    // The two coordinates kept by the projection.
    int i, j;
    if (nx >= ny && nx >= nz) {
        i = 1;
        j = 2;
    } else if (ny >= nz) {
        i = 0;
        j = 2;
    } else {
        i = 0;
        j = 1;
    }
    const double e1 = static_cast<double>(a[i]) - c[i], f1 = static_cast<double>(a[j]) - c[j];
    const double e2 = static_cast<double>(b[i]) - c[i], f2 = static_cast<double>(b[j]) - c[j];
    const double g1 = static_cast<double>(p[i]) - c[i], g2 = static_cast<double>(p[j]) - c[j];
    const double det = e1 * f2 - e2 * f1;
    if (det == 0.0)
        return false;
    const double u = (g1 * f2 - e2 * g2) / det;
    const double v = (e1 * g2 - g1 * f1) / det;
    *out = zefVector3{static_cast<float>(u), static_cast<float>(v), static_cast<float>(1.0 - u - v)};
    return true;
}

bool AreCoplanar(const zefVector4& p0, const zefVector4& p1, const zefVector4& p2, const zefVector4& p3) {
    const zefVector4 n = zefVector4::Cross3(zefVector4::Sub(p0, p1), zefVector4::Sub(p2, p1));
    return std::fabs(zefVector4::Dot3(n, zefVector4::Sub(p3, p1))) <= DefaultEpsilon;
}

bool IsPointOnInnerSideOfEdge(const zefVector4& a, const zefVector4& b, const zefVector4& c, const zefVector4& p,
                              int32_t lenient) {
    constexpr float kInside = -0.000001f;
    constexpr float kLenientBand = -0.02f;
    constexpr float kNearCornerSquared = 0.00001f;
    constexpr float kOnRay = 0.99999988f;
    const zefVector4 ab = zefVector4::Sub(b, a);
    const zefVector4 ap = zefVector4::Sub(p, a);
    const float h = zefVector4::Dot(zefVector4::Cross3(ab, zefVector4::Sub(c, a)), zefVector4::Cross3(ab, ap));
    if (h >= kInside)
        return true;
    if (lenient != 1 || !(h > kLenientBand))
        return false;
    if (ap.LengthSquared() < kNearCornerSquared || zefVector4::Sub(p, b).LengthSquared() < kNearCornerSquared)
        return true;
    return zefVector4::Dot(ab.GetNormalized(), ap.GetNormalized()) > kOnRay;
}

bool IsPointInTriangle(const zefVector4& a, const zefVector4& b, const zefVector4& c, const zefVector4& p,
                       int32_t lenient) {
    return IsPointOnInnerSideOfEdge(a, b, c, p, lenient) && IsPointOnInnerSideOfEdge(a, c, b, p, lenient) &&
           IsPointOnInnerSideOfEdge(b, c, a, p, lenient);
}

void GetBoxCorners(const zefVector4& mn, const zefVector4& mx, zefVector4 corners[8]) {
    corners[0] = zefVector4::Set(mn.x, mn.y, mn.z, mn.w);
    corners[1] = zefVector4::Set(mn.x, mn.y, mx.z, 0.0f);
    corners[2] = zefVector4::Set(mn.x, mx.y, mn.z, 0.0f);
    corners[3] = zefVector4::Set(mn.x, mx.y, mx.z, 0.0f);
    corners[4] = zefVector4::Set(mx.x, mx.y, mx.z, mx.w);
    corners[5] = zefVector4::Set(mx.x, mx.y, mn.z, 0.0f);
    corners[6] = zefVector4::Set(mx.x, mn.y, mx.z, 0.0f);
    corners[7] = zefVector4::Set(mx.x, mn.y, mn.z, 0.0f);
}

void GetBoxFrame(const zefMatrix44& m, const zefVector4& mn, const zefVector4& mx, zefVector4* center,
                 zefVector4* halfExtents, zefVector4 axes[3]) {
    *center = m.TransformPoint(zefVector4::GetScaled(zefVector4::Add(mn, mx), 0.5f), 0.0f);
    *halfExtents = zefVector4::GetScaled(zefVector4::Sub(mx, mn), 0.5f);
    for (int i = 0; i < 3; ++i)
        axes[i] = m.row[i];
}

void GetOrientedBoxCorners(const zefMatrix44& m, const zefVector4& mn, const zefVector4& mx,
                           zefVector4 corners[8]) {
    zefVector4 c, e, a[3];
    GetBoxFrame(m, mn, mx, &c, &e, a);
    const zefVector4 ex = zefVector4::GetScaled(a[0], e.x);
    const zefVector4 ey = zefVector4::GetScaled(a[1], e.y);
    const zefVector4 ez = zefVector4::GetScaled(a[2], e.z);
    for (int k = 0; k < 8; ++k) {
        zefVector4 r = (k & 4) ? zefVector4::Sub(c, ex) : zefVector4::Add(c, ex);
        r = (k & 2) ? zefVector4::Sub(r, ey) : zefVector4::Add(r, ey);
        r = (k & 1) ? zefVector4::Sub(r, ez) : zefVector4::Add(r, ez);
        corners[k] = r;
    }
}

void TransformedBoxMinMax(const zefMatrix44& m, const zefVector4& mn, const zefVector4& mx, zefVector4* outMin,
                          zefVector4* outMax) {
    zefVector4 corners[8];
    GetOrientedBoxCorners(m, mn, mx, corners);
    zefVector4 lo = corners[0], hi = corners[0];
    for (int k = 1; k < 8; ++k) {
        lo = Min4(lo, corners[k]);
        hi = Max4(hi, corners[k]);
    }
    *outMin = lo;
    *outMax = hi;
}

bool BoxBoundsInFrame(const zefMatrix44& m, const zefVector4& mn, const zefVector4& mx, zefVector4* outMin,
                      zefVector4* outMax) {
    zefMatrix44 inverse;
    if (!m.GetInverse(&inverse))
        return false;
    const zefVector4 t = m.GetTranslation();
    zefVector4 corners[8];
    GetBoxCorners(zefVector4::Add(mn, t), zefVector4::Add(mx, t), corners);
    zefVector4 lo = inverse.TransformPoint(corners[0], 0.0f), hi = lo;
    for (int k = 1; k < 8; ++k) {
        const zefVector4 q = inverse.TransformPoint(corners[k], 0.0f);
        lo = Min4(lo, q);
        hi = Max4(hi, q);
    }
    *outMin = lo;
    *outMax = hi;
    return true;
}

namespace {

template <typename Point, typename Map>
void Bounds(const Point* const* lists, const uint32_t* counts, uint32_t listCount, zefVector4* outMin,
            zefVector4* outMax, Map map) {
    zefVector4 lo = zefVector4::Set(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
    zefVector4 hi = zefVector4::Set(-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
    for (uint32_t l = 0; l < listCount; ++l)
        for (uint32_t i = 0; i < counts[l]; ++i) {
            const zefVector4 q = map(lists[l][i]);
            lo = Min4(lo, q);
            hi = Max4(hi, q);
        }
    *outMin = lo;
    *outMax = hi;
}

template <typename Point, typename AsVector>
void Sphere(const Point* const* lists, const uint32_t* counts, uint32_t listCount, zefVector4* center,
            float* radius, AsVector asVector) {
    bool any = false;
    for (uint32_t l = 0; l < listCount && !any; ++l)
        any = counts[l] > 0;
    if (!any) {
        *center = zefVector4::Zero();
        *radius = 0.0f;
        return;
    }
    zefVector4 lo, hi;
    Bounds(lists, counts, listCount, &lo, &hi, asVector);
    const zefVector4 c = zefVector4::GetScaled(zefVector4::Add(lo, hi), 0.5f);
    float largest = 0.0f;
    for (uint32_t l = 0; l < listCount; ++l)
        for (uint32_t i = 0; i < counts[l]; ++i) {
            const float d = zefVector4::Sub(asVector(lists[l][i]), c).LengthSquared();
            largest = d > largest ? d : largest;
        }
    *center = c;
    *radius = std::sqrt(largest);
}

} // namespace

void PointListBounds(const zefVector3* const* lists, const uint32_t* counts, uint32_t listCount,
                     zefVector4* outMin, zefVector4* outMax, const zefMatrix44& m) {
    Bounds(lists, counts, listCount, outMin, outMax,
           [&m](const zefVector3& p) { return m.TransformVector(zefVector4::FromVector3(p)); });
}

void PointListBounds4(const zefVector4* const* lists, const uint32_t* counts, uint32_t listCount,
                      zefVector4* outMin, zefVector4* outMax, const zefMatrix44& m) {
    Bounds(lists, counts, listCount, outMin, outMax, [&m](const zefVector4& p) { return m.Transform4(p); });
}

void PointListSphere(const zefVector3* const* lists, const uint32_t* counts, uint32_t listCount,
                     zefVector4* center, float* radius) {
    Sphere(lists, counts, listCount, center, radius, [](const zefVector3& p) { return zefVector4::FromVector3(p); });
}

void PointListSphere4(const zefVector4* const* lists, const uint32_t* counts, uint32_t listCount,
                      zefVector4* center, float* radius) {
    Sphere(lists, counts, listCount, center, radius,
           [](const zefVector4& p) { return zefVector4::Set(p.x, p.y, p.z, 0.0f); });
}

Transform* ComposeTransforms(Transform* out, const Transform& child, const Transform& parent) {
    const zefVector4 position =
        zefVector4::Add(parent.position, zefQuaternion::RotateVector(parent.rotation, child.position));
    out->rotation = (parent.rotation * child.rotation).GetNormalized();
    out->position = position;
    return out;
}

Transform* RelativeTransform(Transform* out, const Transform& a, const Transform& frame) {
    const zefQuaternion inverse = zefQuaternion::Conjugate(frame.rotation);
    const zefVector4 position = zefQuaternion::RotateVector(inverse, zefVector4::Sub(a.position, frame.position));
    out->rotation = (inverse * a.rotation).GetNormalized();
    out->position = position;
    return out;
}

namespace {

zefVector3 Position3(const Transform& t) { return t.position.ToVector3(); }

// The rotation that carries the unit direction from onto the unit direction to.
zefQuaternion TurnBetween(const zefVector3& from, const zefVector3& to) {
    const zefVector3 axis = zefVector3::Cross(from, to);
    const float angle = Acos(Clamp(zefVector3::Dot(from, to), -1.0f, 1.0f));
    return zefQuaternion::FromAxisAngle(zefVector4::FromVector3(axis), angle);
}

// Any unit vector at right angles to the unit vector d.
zefVector3 Perpendicular(const zefVector3& d) {
    const zefVector3 other = std::fabs(d.z) < 0.9f ? zefVector3{0.0f, 0.0f, 1.0f} : zefVector3{1.0f, 0.0f, 0.0f};
    return zefVector3::Cross(d, other).GetNormalized();
}

} // namespace

void SolveTwoJointReach(TwoJointChain* chain) {
    constexpr float kReachMargin = 0.005f;
    constexpr float kInnerLift = 0.5f;
    constexpr float kAligned = 0.9f;
    const Transform& root = *chain->root;
    const Transform& middle = *chain->middle;
    const Transform& end = *chain->end;
    const zefVector3 rootP = Position3(root), middleP = Position3(middle), endP = Position3(end);

    if (std::fabs(chain->weight) <= DefaultEpsilon || chain->target.IsNearlyEqualWide(endP)) {
        *chain->outRoot = root;
        *chain->outMiddle = middle;
        *chain->outEnd = end;
        return;
    }

    zefVector3& target = chain->target;
    target = zefVector3::Add(endP, zefVector3::Scale(zefVector3::Sub(target, endP), chain->weight));

    const float l1 = rootP.Distance(middleP);
    const float l2 = middleP.Distance(endP);
    float d = rootP.Distance(target);
    const float reach = l1 + l2 - kReachMargin;
    if (d >= reach) {
        target = zefVector3::Add(rootP, zefVector3::Scale(zefVector3::Sub(target, rootP), reach / d));
    }
    const float inner = std::fabs(l1 - l2);
    if (d <= inner) {
        const double dx = static_cast<double>(target.x) - rootP.x, dy = static_cast<double>(target.y) - rootP.y;
        const double lift = static_cast<double>(inner) + kInnerLift;
        const double h = std::sqrt(std::fmax(lift * lift - dx * dx - dy * dy, 0.0));
        target.z = static_cast<float>(target.z >= rootP.z ? rootP.z + h : rootP.z - h);
    }
    d = rootP.Distance(target);

    const float cosA = Clamp(static_cast<float>((static_cast<double>(l1) * l1 + static_cast<double>(d) * d -
                                                 static_cast<double>(l2) * l2) /
                                                (2.0 * l1 * d)),
                             -1.0f, 1.0f);
    const float angle = Acos(cosA);

    const zefVector3 u = zefVector3::Sub(middleP, rootP).GetNormalized();
    const zefVector3 t = zefVector3::Sub(target, rootP).GetNormalized();
    zefVector3 axis = zefVector3::Cross(u, t);
    if (zefVector3::Dot(u, t) >= kAligned) {
        // Nearly aligned: bend in the plane of the old chain. Its normal is taken at right
        // angles to the target direction, or the turn below would not keep the lengths.
        axis = zefVector3::Cross(u, zefVector3::Sub(endP, middleP).GetNormalized());
        axis = zefVector3::Sub(axis, zefVector3::Scale(t, zefVector3::Dot(axis, t)));
    }
    axis = axis.LengthSquared() > 0.0f ? axis.GetNormalized() : Perpendicular(t);

    const zefVector3 reachVector = zefVector3::Scale(t, l1);
    const zefVector3 plus = zefVector3::Add(rootP, zefVector3::RotateAroundAxis(reachVector, angle, axis));
    const zefVector3 minus = zefVector3::Add(rootP, zefVector3::RotateAroundAxis(reachVector, -angle, axis));
    // The candidate on the old middle joint's side of the root-target line.
    const zefVector3 oldSide = zefVector3::Cross(t, zefVector3::Sub(middleP, rootP));
    const float plusSide = zefVector3::Dot(zefVector3::Cross(t, zefVector3::Sub(plus, rootP)), oldSide);
    const float minusSide = zefVector3::Dot(zefVector3::Cross(t, zefVector3::Sub(minus, rootP)), oldSide);
    const zefVector3 newMiddle = plusSide >= minusSide ? plus : minus;

    const zefQuaternion rootTurn = TurnBetween(u, zefVector3::Sub(newMiddle, rootP).GetNormalized());
    const zefQuaternion middleTurn = TurnBetween(zefVector3::Sub(endP, middleP).GetNormalized(),
                                                 zefVector3::Sub(target, newMiddle).GetNormalized());
    chain->outRoot->position = root.position;
    chain->outRoot->rotation = (rootTurn * root.rotation).GetNormalized();
    chain->outMiddle->position = zefVector4::FromVector3(newMiddle);
    chain->outMiddle->rotation = (middleTurn * middle.rotation).GetNormalized();
    chain->outEnd->position = zefVector4::FromVector3(target);
    chain->outEnd->rotation = end.rotation.GetNormalized();
}

} // namespace Math
