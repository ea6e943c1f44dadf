#include "system/math/intersection.h"

#include "system/math/geometry.h"

#include <cmath>
#include <utility>

namespace Math {

namespace {

using V = zefVector4;

double D(float f) { return static_cast<double>(f); }
float F(double d) { return static_cast<float>(d); }

V Lerp(const V& a, const V& b, float t) { return V::Add(a, V::GetScaled(V::Sub(b, a), t)); }
V AlongFrom(const V& a, const V& d, float t) { return V::Add(a, V::GetScaled(d, t)); }

// Column i of a zefVector4 taken as an array.
float Lane(const V& v, int i) { return v.GetComponent(i); }

// The crossing of the edge from p (distance dp) to c (distance dc).
V Crossing(const V& p, const V& c, float dp, float dc) { return Lerp(p, c, dp / (dp - dc)); }

bool OverlapScalar(float a0, float a1, float b0, float b1, float* lo, float* hi) {
    if (a0 > a1)
        std::swap(a0, a1);
    if (b0 > b1)
        std::swap(b0, b1);
    const float l = a0 > b0 ? a0 : b0;
    const float h = a1 < b1 ? a1 : b1;
    if (l > h)
        return false;
    *lo = l;
    *hi = h;
    return true;
}

// Sutherland-Hodgman step; -1 when the output would exceed capacity.
int64_t ClipStep(const V& plane, const V* in, uint32_t count, V* out, uint32_t capacity) {
    if (count < 3)
        return 0;
    uint32_t n = 0;
    const float d = plane.w;
    const V* p = &in[count - 1];
    float dp = V::Dot3(plane, *p) + d;
    for (uint32_t i = 0; i < count; ++i) {
        const V* c = &in[i];
        const float dc = V::Dot3(plane, *c) + d;
        if (dp < 0.0f) {
            if (n >= capacity)
                return -1;
            out[n++] = *p;
            if (dc >= 0.0f) {
                if (n >= capacity)
                    return -1;
                out[n++] = Crossing(*p, *c, dp, dc);
            }
        } else if (dc < 0.0f) {
            if (n >= capacity)
                return -1;
            out[n++] = Crossing(*p, *c, dp, dc);
        }
        p = c;
        dp = dc;
    }
    return n;
}

} // namespace

// Planes and lines.

bool IntersectSegmentPlane(V* out, const V& a, const V& b, const V& planePoint, const V& normal) {
    const float e = V::Dot(V::Sub(b, a), normal);
    if (e == 0.0f)
        return false;
    const double h = D(V::Dot(V::Sub(planePoint, a), normal)) / D(e);
    if (h < 0.0 || h > 1.0)
        return false;
    *out = V::Add(V::GetScaled(a, F(1.0 - h)), V::GetScaled(b, F(h)));
    return true;
}

bool IntersectLinePlane(const V& origin, const V& direction, const V& planePoint, const V& normal, V* out) {
    const V n = normal.GetNormalized();
    const float g = V::Dot(direction, n);
    if (g >= -DefaultEpsilon && g <= DefaultEpsilon)
        return false;
    const float t = -(V::Dot(n, origin) - V::Dot(n, planePoint)) / g;
    *out = AlongFrom(origin, direction, t);
    return true;
}

bool ClipSegmentToPlane(const V& a, const V& b, const V& planePoint, const V& normal, V* out, V* keep) {
    const V ab = V::Sub(b, a);
    const float f = V::Dot(normal, ab);
    const float l = V::Dot(normal, V::Sub(planePoint, a));
    if (std::fabs(f) > DefaultEpsilon) {
        const float k = l / f;
        if (k >= 0.0f && k <= 1.0f) {
            *out = AlongFrom(a, ab, k);
            *keep = l < 0.0f ? a : b;
            return true;
        }
    }
    if (l < 0.0f) {
        *out = a;
        *keep = b;
        return true;
    }
    return false;
}

bool ClosestPointsOfLines(const V& a0, const V& a1, const V& b0, const V& b1, V* pa, V* pb, float* sa, float* sb) {
    const V da = V::Sub(a1, a0), db = V::Sub(b1, b0);
    if (da.IsWithinAbs(0.001f) || db.IsWithinAbs(0.001f))
        return false;
    const V r = V::Sub(a0, b0);
    const double aa = D(V::Dot(da, da)), ab = D(V::Dot(da, db)), bb = D(V::Dot(db, db));
    const double denom = aa * bb - ab * ab;
    if (std::fabs(denom) <= 0.001)
        return false;
    const double ar = D(V::Dot(da, r)), br = D(V::Dot(db, r));
    const float s = F((ab * br - bb * ar) / denom);
    const float t = F((aa * br - ab * ar) / denom);
    *sa = s;
    *sb = t;
    *pa = AlongFrom(a0, da, s);
    *pb = AlongFrom(b0, db, t);
    return true;
}

bool IntersectLines(const V& p0, const V& d0, const V& p1, const V& d1, float* s, float* t) {
    const V c = V::Cross3(d0, d1);
    if (c.IsWithinAbs(DefaultEpsilon))
        return false;
    const V w = V::Sub(p1, p0);
    if (std::fabs(V::Dot(c, w)) > 0.01f)
        return false;
    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    if (az > ax && az > ay) {
        *s = (d1.y * w.x - d1.x * w.y) / c.z;
        *t = (d0.y * w.x - d0.x * w.y) / c.z;
    } else if (ax > ay) {
        *s = (d1.z * w.y - d1.y * w.z) / c.x;
        *t = (d0.z * w.y - d0.y * w.z) / c.x;
    } else {
        *s = (d1.x * w.z - d1.z * w.x) / c.y;
        *t = (d0.x * w.z - d0.z * w.x) / c.y;
    }
    return true;
}

bool IntersectSegments(const V& a0, const V& a1, const V& b0, const V& b1, V* point, float* s, float* t) {
    const V da = V::Sub(a1, a0);
    if (!IntersectLines(a0, da, b0, V::Sub(b1, b0), s, t))
        return false;
    if (*s < 0.0f || *s > 1.0f || *t < 0.0f || *t > 1.0f)
        return false;
    if (point != nullptr)
        *point = AlongFrom(a0, da, *s);
    return true;
}

float DistanceOfLines(const V& p0, const V& d0, const V& p1, const V& d1) {
    const V c = V::Cross3(d0, d1);
    const V w = V::Sub(p1, p0);
    if (c.IsWithinAbs(DefaultEpsilon)) {
        const V u = d0.GetNormalized();
        return V::Sub(w, V::GetScaled(u, V::Dot(w, u))).Length();
    }
    return std::fabs(V::Dot(c, w));
}

bool IntersectSegmentRectangle(const V& a, const V& b, const zefMatrix44& frame, float lengthU, float lengthV) {
    const V& n = frame.row[0];
    const V corner = frame.GetTranslation();
    const V ab = V::Sub(b, a);
    const float e = V::Dot(ab, n);
    if (std::fabs(e) <= DefaultEpsilon)
        return false;
    const float t = V::Dot(V::Sub(corner, a), n) / e;
    if (t < 0.0f || t > 1.0f)
        return false;
    const V q = V::Sub(AlongFrom(a, ab, t), corner);
    const float u = V::Dot(q, frame.row[1]), v = V::Dot(q, frame.row[2]);
    return u >= 0.0f && u <= lengthU && v >= 0.0f && v <= lengthV;
}

// Spheres, capsules and cylinders.

bool SphereIntersectsSegment(const V& center, const V& a, const V& b, float radius) {
    V c;
    ClosestPointOnSegment(&c, center, a, b);
    return V::Sub(center, c).LengthSquared() <= radius * radius;
}

bool IntersectSegmentSphere(const V& a, const V& b, const V& center, float radius, V* p, V* q) {
    const V d = V::Sub(b, a), m = V::Sub(a, center);
    const float A = V::Dot(d, d), B = V::Dot(m, d), C = V::Dot(m, m) - radius * radius;
    const float x = B * B - A * C;
    if (x < 0.0f)
        return false;
    if (x > 0.0f) {
        const float r = std::sqrt(x);
        const float t1 = (-B - r) / A, t2 = (r - B) / A;
        if (t1 > 1.0f)
            return false;
        if (t1 < 0.0f) {
            if (t2 < 0.0f)
                return false;
            const V reach = V::GetScaled(d, t2);
            *p = a;
            *q = reach.LengthSquared() < d.LengthSquared() ? V::Add(a, reach) : b;
            return true;
        }
        *p = AlongFrom(a, d, t1);
        *q = t2 <= 1.0f ? AlongFrom(a, d, t2) : b;
        return true;
    }
    const float t = -B / A;
    if (t < 0.0f || t > 1.0f)
        return false;
    *p = AlongFrom(a, d, t);
    *q = b;
    return true;
}

bool SegmentsWithinDistance(const V& p0, const V& p1, const V& q0, const V& q1, float d) {
    return SegmentDistanceSquared(p0, p1, q0, q1, nullptr, nullptr) < d * d - DefaultEpsilon;
}

bool SeparateCapsules(const V& p0, const V& p1, float r1, const V& q0, const V& q1, float r2, V* out, V* normal) {
    float s = 0.0f, t = 0.0f;
    const float reach = r1 + r2;
    if (!(SegmentDistanceSquared(p0, p1, q0, q1, &s, &t) < reach * reach))
        return false;
    const V cp = Lerp(p0, p1, s), cq = Lerp(q0, q1, t);
    V n = V::Sub(cp, cq);
    n.NormalizeIfNonZero();
    n.Scale(reach + DefaultEpsilon);
    *normal = n;
    *out = V::Add(cq, n);
    return true;
}

bool PushSphereFromSegment(const V& center, float r1, const V& a, const V& b, float r2, V* out) {
    const V ab = V::Sub(b, a);
    const double len2 = D(ab.LengthSquared3());
    const double k = len2 > 0.0 ? D(V::Dot3(V::Sub(center, a), ab)) / len2 : 0.0;
    V c;
    bool inside = false;
    if (k <= 0.0)
        c = a;
    else if (k >= 1.0)
        c = b;
    else {
        c = AlongFrom(a, ab, F(k));
        inside = true;
    }
    const float reach = r1 + r2;
    const float dist2 = V::DistanceSquared3(center, c);
    const float reach2 = reach * reach;
    if (!(dist2 < reach2))
        return false;
    if (inside && std::fabs(dist2 - reach2) <= DefaultEpsilon)
        return false;
    const float dist = std::sqrt(dist2);
    V dir = V::Sub(center, c);
    dir.w = 0.0f;
    *out = V::GetScaled(dir, (reach - dist) / dist);
    return true;
}

bool IntersectRayCylinder(const V& origin, const V& direction, const V& base, const V& axis, float radius,
                          float height, float* t, V* point, float* h) {
    const float m = V::Dot(direction, axis);
    if (std::fabs(std::fabs(m) - 1.0f) <= DefaultEpsilon)
        return false;
    const V e = V::Sub(origin, base);
    const float k = V::Dot(axis, e);
    const float w = 1.0f - m * m;
    const float u = 2.0f * (V::Dot(direction, e) - m * k);
    const float C = V::Dot(e, e) - k * k - radius * radius;
    const float disc = u * u - 4.0f * w * C;
    if (disc < 0.0f)
        return false;
    const float r = std::sqrt(disc);
    const float roots[2] = {(-u - r) / (2.0f * w), (-u + r) / (2.0f * w)};
    for (float root : roots) {
        const float along = m * root + k;
        if (root > 0.0f && along > 0.0f && along < height) {
            if (t != nullptr)
                *t = root;
            if (point != nullptr)
                *point = AlongFrom(origin, direction, root);
            if (h != nullptr)
                *h = along;
            return true;
        }
    }
    return false;
}

int32_t IntersectLineCapsule(const V& origin, const V& direction, const V& base, const V& axisVector, float radius,
                             float hits[2]) {
    float L = axisVector.Length();
    V a = axisVector;
    if (L < DefaultEpsilon)
        L = 0.0f;
    else
        a = V::DivScalar(axisVector, L);
    V p = std::fabs(a.x) >= std::fabs(a.y) && std::fabs(a.x) >= std::fabs(a.z) ? V::Set3(-a.y, a.x, 0.0f)
                                                                              : V::Set3(0.0f, a.z, -a.y);
    if (p.LengthSquared() == 0.0f) {
        // A point capsule: any frame does.
        a = V::UnitZ();
        p = V::UnitX();
    }
    p.Normalize();
    const V q = V::Cross3(a, p);
    const float g = direction.Length();
    if (g <= DefaultEpsilon)
        return 0;
    const V dn = V::DivScalar(direction, g);
    const V o = V::Sub(origin, base);
    const double ox = D(V::Dot(o, p)), oy = D(V::Dot(o, q)), k = D(V::Dot(o, a));
    const double dx = D(V::Dot(dn, p)), dy = D(V::Dot(dn, q)), dz = D(V::Dot(dn, a));
    const double r2 = D(radius) * radius;
    if (std::fabs(dz) >= 0.9995) {
        const double radial = ox * ox + oy * oy;
        if (radial > r2)
            return 0;
        const double s = std::sqrt(r2 - radial);
        double t0 = -(k + s) / g, t1 = (D(L) - k + s) / g;
        if (t0 < 0.0 && t1 < 0.0) {
            t0 = -t0;
            t1 = -t1;
        }
        hits[0] = F(t0);
        hits[1] = F(t1);
        return 2;
    }
    int32_t n = 0;
    auto keep = [&](double root, int which) {
        if (n >= 2)
            return;
        const double axial = k + root * dz;
        const bool ok = which == 0 ? (axial >= 0.0 && axial <= L) : which == 1 ? axial <= 0.0 : axial >= L;
        if (ok)
            hits[n++] = F(root / g);
    };
    auto solve = [&](double A, double B, double C, int which) {
        if (A == 0.0)
            return;
        const double disc = B * B - 4.0 * A * C;
        if (disc < 0.0)
            return;
        const double r = std::sqrt(disc);
        keep((-B - r) / (2.0 * A), which);
        keep((-B + r) / (2.0 * A), which);
    };
    solve(dx * dx + dy * dy, 2.0 * (ox * dx + oy * dy), ox * ox + oy * oy - r2, 0);
    solve(1.0, 2.0 * (ox * dx + oy * dy + k * dz), ox * ox + oy * oy + k * k - r2, 1);
    const double ke = k - L;
    solve(1.0, 2.0 * (ox * dx + oy * dy + ke * dz), ox * ox + oy * oy + ke * ke - r2, 2);
    return n;
}

int32_t IntersectSegmentCapsule(const V& origin, const V& direction, const V& base, const V& axisVector,
                                float radius, V* points) {
    float hits[2];
    const int32_t found = IntersectLineCapsule(origin, direction, base, axisVector, radius, hits);
    int32_t n = 0;
    for (int32_t i = 0; i < found; ++i)
        if (hits[i] >= 0.0f && hits[i] <= 1.0f)
            points[n++] = AlongFrom(origin, direction, hits[i]);
    return n;
}

float DistanceSquaredToSphere(const V& p, const V& center, float radius, const V& mask) {
    const V d = V::From(_mm_and_ps(mask.Load(), V::Sub(p, center).Load()));
    const float len = d.Length();
    if (len < radius)
        return 0.0f;
    return (len - radius) * (len - radius);
}

// Boxes.

bool IntersectRayBox(const V& origin, const V& direction, const V& min, const V& max, V* hit) {
    bool inside = true;
    bool middle[3];
    float candidate[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        middle[i] = false;
        if (Lane(origin, i) < Lane(min, i)) {
            candidate[i] = Lane(min, i);
            inside = false;
        } else if (Lane(origin, i) > Lane(max, i)) {
            candidate[i] = Lane(max, i);
            inside = false;
        } else {
            middle[i] = true;
        }
    }
    if (inside) {
        *hit = origin;
        return true;
    }
    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = !middle[i] && Lane(direction, i) != 0.0f
                   ? (candidate[i] - Lane(origin, i)) / Lane(direction, i)
                   : -1.0f;
    int plane = 0;
    for (int i = 1; i < 3; ++i)
        if (t[i] > t[plane])
            plane = i;
    if (t[plane] < 0.0f)
        return false;
    float h[3];
    for (int i = 0; i < 3; ++i) {
        if (i == plane) {
            h[i] = candidate[i];
            continue;
        }
        h[i] = Lane(origin, i) + t[plane] * Lane(direction, i);
        if (h[i] < Lane(min, i) || h[i] > Lane(max, i))
            return false;
    }
    *hit = V::Set(h[0], h[1], h[2], 0.0f);
    return true;
}

bool IntersectSegmentBox(const V& a, const V& b, const V& min, const V& max, V* hitA, V* hitB) {
    V ha, hb;
    if (!IntersectRayBox(a, V::Sub(b, a), min, max, &ha))
        return false;
    if (!IntersectRayBox(b, V::Sub(a, b), min, max, &hb))
        return false;
    *hitA = ha;
    *hitB = hb;
    return true;
}

bool IntersectRayOrientedBox(const V& origin, const V& direction, const zefMatrix44& frame, const V& min,
                             const V& max, V* hit) {
    zefMatrix44 inv;
    if (!frame.GetInverse(&inv))
        return false;
    V local;
    if (!IntersectRayBox(inv.TransformPoint3(origin), inv.TransformVector(direction), min, max, &local))
        return false;
    *hit = frame.TransformPoint3(local);
    return true;
}

bool IntersectSegmentOrientedBox(const V& a, const V& b, const zefMatrix44& frame, const V& min, const V& max,
                                 V* hitA, V* hitB) {
    zefMatrix44 inv;
    if (!frame.GetInverse(&inv))
        return false;
    V ha, hb;
    if (!IntersectSegmentBox(inv.TransformPoint3(a), inv.TransformPoint3(b), min, max, &ha, &hb))
        return false;
    *hitA = frame.TransformPoint3(ha);
    *hitB = frame.TransformPoint3(hb);
    return true;
}

bool SegmentIntersectsOrientedBox(const V& a, const V& b, const zefMatrix44& frame, const V& min, const V& max) {
    V c, e, u[3];
    GetBoxFrame(frame, min, max, &c, &e, u);
    const V h = V::GetScaled(V::Sub(b, a), 0.5f);
    const V d = V::Sub(V::Add(a, h), c);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(V::Dot(d, u[i])) > Lane(e, i) + std::fabs(V::Dot(h, u[i])))
            return false;
    const V w = V::Cross3(h, d);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const float projection = std::fabs(V::Dot(w, u[i]));
        const float r = Lane(e, j) * std::fabs(V::Dot(h, u[k])) + Lane(e, k) * std::fabs(V::Dot(h, u[j]));
        if (projection <= DefaultEpsilon && r <= DefaultEpsilon)
            continue;
        if (projection > r)
            return false;
    }
    return true;
}

bool SphereIntersectsOrientedBox(const V& center, float radius, const zefMatrix44& frame, const V& min,
                                 const V& max) {
    zefMatrix44 inv;
    if (!frame.GetInverse(&inv))
        return false;
    const V local = inv.TransformPoint3(center);
    double excess = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double p = D(Lane(local, i));
        double x = 0.0;
        if (p < D(Lane(min, i)))
            x = D(Lane(min, i)) - p;
        else if (p > D(Lane(max, i)))
            x = p - D(Lane(max, i));
        excess += x * x;
    }
    return D(radius) * radius > excess;
}

float DistanceSquaredToBox(const V& p, const V& min, const V& max, const V& mask) {
    const V a = V::Sub(p, V::GetScaled(V::Add(min, max), 0.5f));
    const V e = V::GetScaled(V::Sub(max, min), 0.5f);
    V excess;
    for (int i = 0; i < 4; ++i) {
        const float ai = Lane(a, i), ei = Lane(e, i);
        *excess.ComponentAddress(i) = ai >= ei ? ai - ei : ai <= -ei ? ai + ei : 0.0f;
    }
    const V masked = V::From(_mm_and_ps(mask.Load(), excess.Load()));
    return masked.LengthSquared();
}

float DistanceSquaredToOrientedBox(const V& p, const zefMatrix44& frame, const V& min, const V& max,
                                   const V& mask) {
    const zefMatrix44 inv = frame.GetInverseRigid();
    return DistanceSquaredToBox(inv.TransformPoint3(p), min, max, mask);
}

bool BoxIntersectsOrientedBox(const V& min, const V& max, const zefMatrix44& frame, const V& bmin, const V& bmax) {
    const V ha = V::GetScaled(V::Sub(max, min), 0.5f);
    const V hb = V::GetScaled(V::Sub(bmax, bmin), 0.5f);
    const V ca = V::GetScaled(V::Add(min, max), 0.5f);
    const V cb = frame.TransformPoint3(V::GetScaled(V::Add(bmin, bmax), 0.5f));
    const V tv = V::Sub(cb, ca);
    double a[3], b[3], T[3], R[3][3], AR[3][3];
    for (int i = 0; i < 3; ++i) {
        a[i] = D(Lane(ha, i));
        b[i] = D(Lane(hb, i));
        T[i] = D(Lane(tv, i));
    }
    // R[i][j]: world axis i on the second box's axis j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = D(frame.Get(j, i));
            AR[i][j] = std::fabs(R[i][j]);
        }
    for (int i = 0; i < 3; ++i) {
        const double rb = b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2];
        if (std::fabs(T[i]) >= a[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const double ra = a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j];
        const double proj = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
        if (std::fabs(proj) >= ra + b[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const double ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
            const double rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
            if (ra <= DefaultEpsilon || rb <= DefaultEpsilon)
                continue;
            const double proj = T[i2] * R[i1][j] - T[i1] * R[i2][j];
            if (std::fabs(proj) >= ra + rb)
                return false;
        }
    }
    return true;
}

bool OrientedBoxesIntersect(const zefMatrix44& frameA, const V& minA, const V& maxA, const zefMatrix44& frameB,
                            const V& minB, const V& maxB) {
    zefMatrix44 invA;
    if (!frameA.GetInverse(&invA))
        return false;
    zefMatrix44 rel;
    zefMatrix44::Multiply(&rel, invA, frameB);
    return BoxIntersectsOrientedBox(minA, maxA, rel, minB, maxB);
}

bool OverlapIntervals(const V& a0, const V& a1, const V& b0, const V& b1, V* lo, V* hi) {
    const V& al = a0.x <= a1.x ? a0 : a1;
    const V& ah = a0.x <= a1.x ? a1 : a0;
    const V& bl = b0.x <= b1.x ? b0 : b1;
    const V& bh = b0.x <= b1.x ? b1 : b0;
    const V& l = al.x >= bl.x ? al : bl;
    const V& h = ah.x <= bh.x ? ah : bh;
    if (l.x > h.x)
        return false;
    *lo = l;
    *hi = h;
    return true;
}

// Circles, triangles and polygons.

bool CircleIntersectsSegment2D(float ax, float ay, float bx, float by, float cx, float cy, float r) {
    const float r2 = r * r;
    const float dax = cx - ax, day = cy - ay, dbx = cx - bx, dby = cy - by;
    if (r2 > dax * dax + day * day || r2 > dbx * dbx + dby * dby)
        return true;
    const float ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    if (len2 == 0.0f)
        return false;
    const float t = (dax * ex + day * ey) / len2;
    if (!(t > 0.0f && t < 1.0f))
        return false;
    const float px = ax + t * ex - cx, py = ay + t * ey - cy;
    return r2 > px * px + py * py;
}

bool TriangleCrossingPoints(const V& A, const V& B, const V& C, float dA, float dB, float dC, V* p, V* q) {
    const float hi = dA > dB ? (dA > dC ? dA : dC) : (dB > dC ? dB : dC);
    const float lo = dA < dB ? (dA < dC ? dA : dC) : (dB < dC ? dB : dC);
    if (hi * lo >= 0.0f)
        return false;
    const bool pa = dA > 0.0f, pb = dB > 0.0f, pc = dC > 0.0f;
    if (pa != pb && pa != pc) {
        *p = Crossing(A, B, dA, dB);
        *q = Crossing(A, C, dA, dC);
    } else if (pb != pa && pb != pc) {
        *p = Crossing(B, C, dB, dC);
        *q = Crossing(B, A, dB, dA);
    } else {
        *p = Crossing(C, A, dC, dA);
        *q = Crossing(C, B, dC, dB);
    }
    return true;
}

bool IntersectTrianglePlane(const V& normal, const V& planePoint, const V& A, const V& B, const V& C, V* p, V* q) {
    const float o = V::Dot(normal, planePoint);
    return TriangleCrossingPoints(A, B, C, V::Dot(normal, A) - o, V::Dot(normal, B) - o, V::Dot(normal, C) - o, p,
                                  q);
}

bool IntersectTriangleRectangle(const zefMatrix44& rect, const V& extentU, const V& extentV, const V& A,
                                const V& B, const V& C, V* p, V* q) {
    const V& n = rect.row[0];
    const float o = V::Dot(n, rect.GetTranslation());
    return IntersectTriangleRectangleWithDistances(rect, extentU, extentV, A, B, C, V::Dot(n, A) - o,
                                                   V::Dot(n, B) - o, V::Dot(n, C) - o, p, q);
}

bool IntersectTriangleRectangleWithDistances(const zefMatrix44& rect, const V& extentU, const V& extentV,
                                             const V& A, const V& B, const V& C, float dA, float dB, float dC, V* p,
                                             V* q) {
    V s, e;
    if (!TriangleCrossingPoints(A, B, C, dA, dB, dC, &s, &e))
        return false;
    const V dir = V::Sub(e, s);
    const V corner = rect.GetTranslation();
    float lo = 0.0f, hi = 1.0f;
    {
        const V& u = rect.row[1];
        V far = V::Add(corner, V::MulComponents(extentU, u));
        for (int i = 0; i < 4; ++i)
            if (far.GetComponent(i) == 0.0f)
                *far.ComponentAddress(i) = DefaultEpsilon;
        const float den = V::Dot(dir, u);
        const float k1 = V::Dot(V::Sub(corner, s), u) / den;
        const float k2 = V::Dot(V::Sub(far, s), u) / den;
        if (!OverlapScalar(lo, hi, k1, k2, &lo, &hi))
            return false;
    }
    {
        const V& v = rect.row[2];
        const V far = V::Add(corner, V::MulComponents(extentV, v));
        float den = V::Dot(dir, v);
        if (den == 0.0f)
            den = DefaultEpsilon;
        const float k1 = V::Dot(V::Sub(corner, s), v) / den;
        const float k2 = V::Dot(V::Sub(far, s), v) / den;
        if (!OverlapScalar(lo, hi, k1, k2, &lo, &hi))
            return false;
    }
    *p = AlongFrom(s, dir, lo);
    *q = AlongFrom(s, dir, hi);
    return true;
}

float DistanceSquaredPointTriangle(const V& p, const V& A, const V& B, const V& C, V* closest) {
    const V diff = V::Sub(A, p), e0 = V::Sub(B, A), e1 = V::Sub(C, A);
    const double a00 = D(V::Dot(e0, e0)), a01 = D(V::Dot(e0, e1)), a11 = D(V::Dot(e1, e1));
    const double b0 = D(V::Dot(diff, e0)), b1 = D(V::Dot(diff, e1)), c = D(V::Dot(diff, diff));
    const double det = std::fabs(a00 * a11 - a01 * a01);
    double s = a01 * b1 - a11 * b0, t = a01 * b0 - a00 * b1, sq;
    auto interior = [&] { return s * (a00 * s + a01 * t + 2.0 * b0) + t * (a01 * s + a11 * t + 2.0 * b1) + c; };
    // Minimum over the edge s = 0 (t free) and t = 0 (s free).
    auto edgeT = [&] {
        s = 0.0;
        if (b1 >= 0.0) {
            t = 0.0;
            sq = c;
        } else if (-b1 >= a11) {
            t = 1.0;
            sq = a11 + 2.0 * b1 + c;
        } else {
            t = -b1 / a11;
            sq = b1 * t + c;
        }
    };
    auto edgeS = [&] {
        t = 0.0;
        if (b0 >= 0.0) {
            s = 0.0;
            sq = c;
        } else if (-b0 >= a00) {
            s = 1.0;
            sq = a00 + 2.0 * b0 + c;
        } else {
            s = -b0 / a00;
            sq = b0 * s + c;
        }
    };
    if (s + t <= det) {
        if (s < 0.0) {
            if (t < 0.0 && b0 < 0.0)
                edgeS();
            else
                edgeT();
        } else if (t < 0.0) {
            edgeS();
        } else if (det > 0.0) {
            s /= det;
            t /= det;
            sq = interior();
        } else {
            edgeS();
        }
    } else if (s < 0.0) {
        const double tmp0 = a01 + b0, tmp1 = a11 + b1;
        if (tmp1 > tmp0) {
            const double numer = tmp1 - tmp0, denom = a00 - 2.0 * a01 + a11;
            if (numer >= denom) {
                s = 1.0;
                t = 0.0;
                sq = a00 + 2.0 * b0 + c;
            } else {
                s = numer / denom;
                t = 1.0 - s;
                sq = interior();
            }
        } else {
            s = 0.0;
            if (tmp1 <= 0.0) {
                t = 1.0;
                sq = a11 + 2.0 * b1 + c;
            } else if (b1 >= 0.0) {
                t = 0.0;
                sq = c;
            } else {
                t = -b1 / a11;
                sq = b1 * t + c;
            }
        }
    } else if (t < 0.0) {
        const double tmp0 = a01 + b1, tmp1 = a00 + b0;
        if (tmp1 > tmp0) {
            const double numer = tmp1 - tmp0, denom = a00 - 2.0 * a01 + a11;
            if (numer >= denom) {
                t = 1.0;
                s = 0.0;
                sq = a11 + 2.0 * b1 + c;
            } else {
                t = numer / denom;
                s = 1.0 - t;
                sq = interior();
            }
        } else {
            t = 0.0;
            if (tmp1 <= 0.0) {
                s = 1.0;
                sq = a00 + 2.0 * b0 + c;
            } else if (b0 >= 0.0) {
                s = 0.0;
                sq = c;
            } else {
                s = -b0 / a00;
                sq = b0 * s + c;
            }
        }
    } else {
        const double numer = a11 + b1 - a01 - b0;
        if (numer <= 0.0) {
            s = 0.0;
            t = 1.0;
            sq = a11 + 2.0 * b1 + c;
        } else {
            const double denom = a00 - 2.0 * a01 + a11;
            if (numer >= denom) {
                s = 1.0;
                t = 0.0;
                sq = a00 + 2.0 * b0 + c;
            } else {
                s = numer / denom;
                t = 1.0 - s;
                sq = interior();
            }
        }
    }
    if (sq < 0.0)
        sq = 0.0;
    *closest = V::Add(A, V::Add(V::GetScaled(e0, F(s)), V::GetScaled(e1, F(t))));
    return F(sq);
}

float SegmentDistanceSquared(const V& p0, const V& p1, const V& q0, const V& q1, float* sOut, float* tOut) {
    const V d0 = V::Sub(p1, p0), d1 = V::Sub(q1, q0), diff = V::Sub(p0, q0);
    const double a00 = D(V::Dot(d0, d0)), a01 = -D(V::Dot(d0, d1)), a11 = D(V::Dot(d1, d1));
    const double b0 = D(V::Dot(diff, d0)), b1 = -D(V::Dot(diff, d1)), c = D(V::Dot(diff, diff));
    const double det = std::fabs(a00 * a11 - a01 * a01);
    double s, t, sq;
    // The best s on the edge t = tt (t fixed at 0 or 1).
    auto sideS = [&](double tt) {
        t = tt;
        const double tmp = a01 * tt + b0;
        const double base = tt * (a11 * tt + 2.0 * b1) + c;
        if (tmp >= 0.0) {
            s = 0.0;
            sq = base;
        } else if (-tmp >= a00) {
            s = 1.0;
            sq = a00 + 2.0 * tmp + base;
        } else {
            s = -tmp / a00;
            sq = tmp * s + base;
        }
    };
    // The best t on the edge s = ss.
    auto sideT = [&](double ss) {
        s = ss;
        const double tmp = a01 * ss + b1;
        const double base = ss * (a00 * ss + 2.0 * b0) + c;
        if (tmp >= 0.0) {
            t = 0.0;
            sq = base;
        } else if (-tmp >= a11) {
            t = 1.0;
            sq = a11 + 2.0 * tmp + base;
        } else {
            t = -tmp / a11;
            sq = tmp * t + base;
        }
    };
    if (det >= DefaultEpsilon) {
        s = a01 * b1 - a11 * b0;
        t = a01 * b0 - a00 * b1;
        if (s >= 0.0 && s <= det && t >= 0.0 && t <= det) {
            s /= det;
            t /= det;
            sq = s * (a00 * s + a01 * t + 2.0 * b0) + t * (a01 * s + a11 * t + 2.0 * b1) + c;
        } else {
            // The minimum lies on an edge of the parameter square: take the best edge.
            double bs = 0.0, bt = 0.0, best = 0.0;
            bool first = true;
            auto consider = [&] {
                if (first || sq < best) {
                    best = sq;
                    bs = s;
                    bt = t;
                    first = false;
                }
            };
            sideS(0.0);
            consider();
            sideS(1.0);
            consider();
            sideT(0.0);
            consider();
            sideT(1.0);
            consider();
            s = bs;
            t = bt;
            sq = best;
        }
    } else {
        // Parallel: the ends of each segment against the other cover every minimum.
        double bs = 0.0, bt = 0.0, best = 0.0;
        bool first = true;
        auto consider = [&] {
            if (first || sq < best) {
                best = sq;
                bs = s;
                bt = t;
                first = false;
            }
        };
        if (a00 > 0.0) {
            sideS(0.0);
            consider();
            sideS(1.0);
            consider();
        }
        if (a11 > 0.0) {
            sideT(0.0);
            consider();
            sideT(1.0);
            consider();
        }
        if (first) {
            s = 0.0;
            t = 0.0;
            sq = c;
        } else {
            s = bs;
            t = bt;
            sq = best;
        }
    }
    if (sOut != nullptr)
        *sOut = F(s);
    if (tOut != nullptr)
        *tOut = F(t);
    return F(std::fabs(sq));
}

uint32_t ClipPolygonByPlane(const V& plane, const V* vertices, uint32_t count, V* out) {
    const int64_t n = ClipStep(plane, vertices, count, out, count * 2u);
    return n < 0 ? 0u : static_cast<uint32_t>(n);
}

uint32_t ClipPolygonByPlanes(const V* planes, uint32_t planeCount, const V* vertices, uint32_t count, V* out) {
    if (count > kClipBufferVertices)
        return 0;
    if (planeCount == 0) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = vertices[i];
        return count;
    }
    V buffers[2][kClipBufferVertices];
    const V* in = vertices;
    uint32_t n = count;
    for (uint32_t k = 0; k < planeCount; ++k) {
        V* dst = k + 1 == planeCount ? out : buffers[k & 1];
        const int64_t r = ClipStep(planes[k], in, n, dst, kClipBufferVertices);
        if (r <= 0)
            return 0;
        n = static_cast<uint32_t>(r);
        in = dst;
    }
    return n;
}

uint32_t ClipPolygonByBox(const V& min, const V& max, const V* vertices, uint32_t count, V* out) {
    const V planes[6] = {
        V::Set(-1.0f, 0.0f, 0.0f, min.x), V::Set(1.0f, 0.0f, 0.0f, -max.x),
        V::Set(0.0f, -1.0f, 0.0f, min.y), V::Set(0.0f, 1.0f, 0.0f, -max.y),
        V::Set(0.0f, 0.0f, -1.0f, min.z), V::Set(0.0f, 0.0f, 1.0f, -max.z),
    };
    return ClipPolygonByPlanes(planes, 6, vertices, count, out);
}

} // namespace Math
