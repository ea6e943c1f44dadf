#include "system/math/quaternion.h"

#include "system/math/matrix44.h"

#include <cmath>
#include <cstring>

zefVector4 zefQuaternion::RotateVector(const zefQuaternion& q, const zefVector4& v) {
    const __m128 u = q.Load(), p = v.Load();
    const __m128 w = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 dot = zefVector4::Sum3(_mm_mul_ps(u, p));
    const __m128 cross = zefVector4::Cross3(q.AsVector(), v).Load();
    __m128 r = _mm_mul_ps(dot, u);
    r = _mm_add_ps(r, _mm_mul_ps(w, cross));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(w, w), _mm_set1_ps(0.5f)), p));
    return zefVector4::From(_mm_mul_ps(r, _mm_setr_ps(2.0f, 2.0f, 2.0f, 0.0f)));
}

zefVector4 zefQuaternion::InverseRotateVector(const zefQuaternion& q, const zefVector4& v) {
    return RotateVector(Inverse(q), v);
}

zefQuaternion zefQuaternion::FromAxisAngle(const zefVector4& axis, float angle) {
    const float n = axis.Length3();
    if (n == 0.0f)
        return Identity();
    const float half = angle * 0.5f;
    const float s = Math::Sin(half), c = Math::Cos(half);
    zefVector4 r = zefVector4::DivScalar(zefVector4::GetScaled(axis, s), n);
    r.w = c;
    return FromVector(r);
}

void zefQuaternion::ToAxisAngle(zefVector4* axis, float* angle) const {
    *angle = 2.0f * Math::Acos(std::fabs(w));
    *axis = zefVector4::Set(x, y, z, 0.0f).GetNormalized();
}

namespace {

// Squared lengths of u × v up to this count as opposite vectors.
constexpr float kOppositeCrossSquared = 0.0005f;

} // namespace

zefQuaternion zefQuaternion::FromTwoVectors(const zefVector4& u, const zefVector4& v) {
    const double d = static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y +
                     static_cast<double>(u.z) * v.z;
    zefVector4 c = zefVector4::Cross3(u, v);
    if (d < 0.0 && c.LengthSquared3() <= kOppositeCrossSquared)
        return Set(1.0f, 0.0f, 0.0f, 0.0f);
    c.w = static_cast<float>(1.0 + d);
    return FromVector(c.GetNormalized());
}

zefQuaternion zefQuaternion::FromTwoVectorsRaw(const zefVector4& u, const zefVector4& v) {
    const double ux = u.x, uy = u.y, uz = u.z;
    const double cx = uy * v.z - uz * v.y, cy = uz * v.x - ux * v.z, cz = ux * v.y - uy * v.x;
    const double d = ux * v.x + uy * v.y + uz * v.z;
    if (d < 0.0 && cx * cx + cy * cy + cz * cz <= kOppositeCrossSquared)
        return Set(1.0f, 0.0f, 0.0f, 0.0f);
    return Set(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz),
               static_cast<float>(1.0 + d));
}

zefQuaternion zefQuaternion::FromEuler(float a, float b, float c) {
    const float sa = Math::Sin(a * 0.5f), ka = Math::Cos(a * 0.5f);
    const float sb = Math::Sin(b * 0.5f), kb = Math::Cos(b * 0.5f);
    const float sc = Math::Sin(c * 0.5f), kc = Math::Cos(c * 0.5f);
    return Set(kc * ka * sb + sc * kb * sa, kc * kb * sa - sc * ka * sb, sc * kb * ka - kc * sb * sa,
               kc * kb * ka + sc * sb * sa);
}

void zefQuaternion::ToEulerAngles(float* a, float* b, float* c) const {
    const float f = 2.0f * (w * y + z * x);
    const float g = 1.0f - 2.0f * (y * y + x * x);
    const float h = Math::Sqrt(f * f + g * g);
    *b = Math::Atan2(2.0f * (w * x - z * y), h);
    if (h == 0.0f) {
        *a = 0.0f;
        *c = Math::Atan2(2.0f * (w * z - y * x), 1.0f - 2.0f * (z * z + y * y));
    } else {
        *a = Math::Atan2(f, g);
        *c = Math::Atan2(2.0f * (w * z + y * x), 1.0f - 2.0f * (z * z + x * x));
    }
}

zefQuaternion zefQuaternion::FromMatrix(const zefMatrix44& m) {
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 1.0f / (2.0f * s);
        return Set((m.Get(1, 2) - m.Get(2, 1)) * f, (m.Get(2, 0) - m.Get(0, 2)) * f,
                   (m.Get(0, 1) - m.Get(1, 0)) * f, s / 2.0f);
    }
    int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
    if (m.Get(2, 2) > m.Get(i, i))
        i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
    const float f = 1.0f / (2.0f * s);
    float q[4];
    q[i] = s / 2.0f;
    q[j] = (m.Get(i, j) + m.Get(j, i)) * f;
    q[k] = (m.Get(i, k) + m.Get(k, i)) * f;
    q[3] = (m.Get(j, k) - m.Get(k, j)) * f;
    return Set(q[0], q[1], q[2], q[3]);
}

void zefQuaternion::ToMatrix(zefMatrix44* out, const zefQuaternion& q) {
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out->row[0] = zefVector4::Set(1.0f - y * y2 - z * z2, x * y2 + w * z2, x * z2 - w * y2, 0.0f);
    out->row[1] = zefVector4::Set(x * y2 - w * z2, 1.0f - x * x2 - z * z2, y * z2 + w * x2, 0.0f);
    out->row[2] = zefVector4::Set(w * y2 + x * z2, y * z2 - w * x2, 1.0f - x * x2 - y * y2, 0.0f);
    out->row[3] = zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f);
}

zefQuaternion zefQuaternion::Nlerp(const zefQuaternion& a, const zefQuaternion& b, float t) {
    const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - t), a.Load()), _mm_mul_ps(_mm_set1_ps(t), b.Load()));
    return From(zefVector4::NormalizedLanes(r));
}

namespace {

zefQuaternion Blend(const zefQuaternion& a, const zefQuaternion& b, float u, float v, float theta) {
    const float s = Math::Sin(theta);
    const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v / s), b.Load()), _mm_mul_ps(_mm_set1_ps(u / s), a.Load()));
    return zefQuaternion::From(zefVector4::NormalizedLanes(r));
}

} // namespace

zefQuaternion zefQuaternion::Slerp(const zefQuaternion& a, const zefQuaternion& b, float t) {
    const float d = Dot(a, b);
    if (d <= -1.0f || d >= 1.0f)
        return b;
    float theta, v;
    if (d < 0.0f) {
        theta = Math::Acos(-d);
        v = -Math::Sin(t * theta);
    } else {
        theta = Math::Acos(d);
        v = Math::Sin(t * theta);
    }
    const float u = Math::Sin((1.0f - t) * theta);
    if (std::fabs(theta) <= Math::DefaultEpsilon)
        return b;
    return Blend(a, b, u, v, theta);
}

zefQuaternion zefQuaternion::SlerpLongWay(const zefQuaternion& a, const zefQuaternion& b, float t) {
    const float d = Dot(a, b);
    if (!(d > -1.0f && d < 1.0f))
        return b;
    float theta, v;
    if (d > 0.0f) {
        theta = Math::Acos(-d);
        v = -Math::Sin(t * theta);
    } else {
        theta = Math::Acos(d);
        v = Math::Sin(t * theta);
    }
    const float u = Math::Sin((1.0f - t) * theta);
    if (std::fabs(theta) <= Math::DefaultEpsilon)
        return b;
    return Blend(a, b, u, v, theta);
}

zefQuaternion zefQuaternion::Interpolate(const zefQuaternion& a, const zefQuaternion& b, const zefVector4& t) {
    const float d = Dot(a, b);
    int32_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof bits);
    if (bits < kSlerpThresholdBits)
        return Slerp(a, b, t.x);
    return Nlerp(a, b, t.x);
}

zefQuaternion zefQuaternion::InterpolateScalar(const zefQuaternion& a, const zefQuaternion& b, float t) {
    return Interpolate(a, b, zefVector4::Splat(t));
}

namespace {

// Lanes within this distance of the identity take the reference axis as their axis.
constexpr float kIdentityTolerance = 0.001f;

zefQuaternion AlignWithReference(const zefQuaternion& q, const zefVector4& reference) {
    zefVector4 axis = reference;
    if (!zefVector4::IsNearlyEqual(q.AsVector(), zefQuaternion::Identity().AsVector(), kIdentityTolerance)) {
        float angle;
        q.ToAxisAngle(&axis, &angle);
    }
    if (zefVector4::Dot(axis, reference) < 0.0f)
        return zefQuaternion::FromVector(zefVector4::Negate(q.AsVector()));
    return q;
}

} // namespace

zefQuaternion zefQuaternion::InterpolateAroundAxis(const zefQuaternion& a, const zefQuaternion& b, float t,
                                                   const zefVector4& reference, bool otherWay) {
    const zefQuaternion qa = AlignWithReference(a, reference);
    const zefQuaternion qb = AlignWithReference(b, reference);
    const float d = Dot(qa, qb);
    if ((d < 0.0f && otherWay) || (d > 0.0f && !otherWay))
        return Slerp(qa, qb, t);
    return SlerpLongWay(qa, qb, t);
}
