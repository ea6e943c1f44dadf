#include "system/math/matrix44.h"

#include "kestle/file/binaryreadstream.h"

namespace {

constexpr zefMatrix44 kIdentity{{{1.0f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, 1.0f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 1.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};

// ((o.x·r0 + o.y·r1) + o.z·r2) + o.w·r3: one row of a product.
__m128 CombineRows(const zefVector4& o, const zefMatrix44& m) { return m.Transform4(o).Load(); }

} // namespace

const zefMatrix44* zefMatrix44::Identity() { return &kIdentity; }

zefMatrix44 zefMatrix44::Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                             float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                             float m15) {
    zefMatrix44 r;
    r.row[0] = zefVector4::Set(m0, m4, m8, m12);
    r.row[1] = zefVector4::Set(m1, m5, m9, m13);
    r.row[2] = zefVector4::Set(m2, m6, m10, m14);
    r.row[3] = zefVector4::Set(m3, m7, m11, m15);
    return r;
}

zefMatrix44 zefMatrix44::MakeTranslation(const zefVector4& t) {
    zefMatrix44 r = kIdentity;
    r.SetTranslation(t);
    return r;
}

zefMatrix44 zefMatrix44::FromScale(const zefVector4& s) {
    zefMatrix44 r = kIdentity;
    r.row[0].x = s.x;
    r.row[1].y = s.y;
    r.row[2].z = s.z;
    return r;
}

zefMatrix44 zefMatrix44::FromAxisAngle(const zefVector4& axis, float angle) {
    const float s = Math::Sin(angle), c = Math::Cos(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    zefMatrix44 r;
    r.row[0] = zefVector4::Set(c + t * x * x, t * x * y + s * z, t * x * z - s * y, axis.w);
    r.row[1] = zefVector4::Set(t * x * y - s * z, c + t * y * y, t * y * z + s * x, axis.w);
    r.row[2] = zefVector4::Set(t * x * z + s * y, t * y * z - s * x, c + t * z * z, axis.w);
    r.row[3] = zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f);
    return r;
}

zefMatrix44 zefMatrix44::FromDirection(const zefVector4& direction, const zefVector4& up) {
    zefMatrix44 r;
    r.row[0] = zefVector4::Cross3(direction, up).GetNormalized();
    r.row[1] = direction;
    r.row[2] = zefVector4::Cross3(r.row[0], direction).GetNormalized();
    r.row[3] = zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f);
    return r;
}

zefMatrix44 zefMatrix44::LookAt(const zefVector4& eye, const zefVector4& target, const zefVector4& up) {
    const zefVector4 direction = zefVector4::Set(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
    zefMatrix44 r = FromDirection(direction.GetNormalized(), up);
    r.row[3] = zefVector4::Set(eye.x, eye.y, eye.z, 1.0f);
    return r;
}

zefMatrix44 zefMatrix44::FromUpAndDirection(const zefVector4& direction, const zefVector4& up) {
    zefMatrix44 r;
    r.row[2] = up;
    r.row[0] = zefVector4::Cross3(direction, up).GetNormalized();
    r.row[1] = zefVector4::Cross3(up, r.row[0]).GetNormalized();
    r.row[3] = zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f);
    return r;
}

zefVector4 zefMatrix44::PreMultiply(const zefMatrix44& other) {
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = CombineRows(other.row[i], *this);
    for (int i = 0; i < 4; ++i)
        row[i].Store(rows[i]);
    return row[3];
}

void zefMatrix44::CopyAndMultiply(zefMatrix44* dst, const zefMatrix44& other) const {
    Copy(dst, *this);
    dst->PreMultiply(other);
}

void zefMatrix44::Multiply(zefMatrix44* dst, const zefMatrix44& src, const zefMatrix44& other) {
    zefMatrix44 tmp;
    for (int i = 0; i < 4; ++i)
        tmp.row[i].Store(CombineRows(other.row[i], src));
    Copy(dst, tmp);
}

void zefMatrix44::InvertRigid() { *this = GetInverseRigid(); }

zefMatrix44 zefMatrix44::GetInverseRigid() const {
    const double tx = row[3].x, ty = row[3].y, tz = row[3].z;
    zefMatrix44 r;
    for (int i = 0; i < 3; ++i)
        r.row[i] = zefVector4::Set(row[0].GetComponent(i), row[1].GetComponent(i), row[2].GetComponent(i), 0.0f);
    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = static_cast<float>(-(tx * row[i].x + ty * row[i].y + tz * row[i].z));
    r.row[3] = zefVector4::Set(t[0], t[1], t[2], 1.0f);
    return r;
}

bool zefMatrix44::GetInverse(zefMatrix44* out) const {
    // Cofactors through the 2x2 minors of rows 0-1 (s) and rows 2-3 (c).
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2), m03 = Get(0, 3);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2), m13 = Get(1, 3);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2), m23 = Get(2, 3);
    const float m30 = Get(3, 0), m31 = Get(3, 1), m32 = Get(3, 2), m33 = Get(3, 3);
    const float s0 = m00 * m11 - m10 * m01, s1 = m00 * m12 - m10 * m02, s2 = m00 * m13 - m10 * m03;
    const float s3 = m01 * m12 - m11 * m02, s4 = m01 * m13 - m11 * m03, s5 = m02 * m13 - m12 * m03;
    const float c0 = m20 * m31 - m30 * m21, c1 = m20 * m32 - m30 * m22, c2 = m20 * m33 - m30 * m23;
    const float c3 = m21 * m32 - m31 * m22, c4 = m21 * m33 - m31 * m23, c5 = m22 * m33 - m32 * m23;
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f)
        return false;
    const __m128 inv = _mm_set1_ps(1.0f / det);
    const __m128 r0 = _mm_setr_ps(m11 * c5 - m12 * c4 + m13 * c3, -m01 * c5 + m02 * c4 - m03 * c3,
                                  m31 * s5 - m32 * s4 + m33 * s3, -m21 * s5 + m22 * s4 - m23 * s3);
    const __m128 r1 = _mm_setr_ps(-m10 * c5 + m12 * c2 - m13 * c1, m00 * c5 - m02 * c2 + m03 * c1,
                                  -m30 * s5 + m32 * s2 - m33 * s1, m20 * s5 - m22 * s2 + m23 * s1);
    const __m128 r2 = _mm_setr_ps(m10 * c4 - m11 * c2 + m13 * c0, -m00 * c4 + m01 * c2 - m03 * c0,
                                  m30 * s4 - m31 * s2 + m33 * s0, -m20 * s4 + m21 * s2 - m23 * s0);
    const __m128 r3 = _mm_setr_ps(-m10 * c3 + m11 * c1 - m12 * c0, m00 * c3 - m01 * c1 + m02 * c0,
                                  -m30 * s3 + m31 * s1 - m32 * s0, m20 * s3 - m21 * s1 + m22 * s0);
    out->row[0].Store(_mm_mul_ps(r0, inv));
    out->row[1].Store(_mm_mul_ps(r1, inv));
    out->row[2].Store(_mm_mul_ps(r2, inv));
    out->row[3].Store(_mm_mul_ps(r3, inv));
    return true;
}

bool zefMatrix44::Invert() { return GetInverse(this); }

void zefMatrix44::Orthonormalize() {
    row[1].Normalize();
    row[0] = zefVector4::Cross3(row[1], row[2]).GetNormalized();
    row[2] = zefVector4::Cross3(row[0], row[1]).GetNormalized();
    row[3].w = 1.0f;
}

zefMatrix44 zefMatrix44::Interpolate(const zefMatrix44& a, const zefMatrix44& b, float t) {
    const zefQuaternion q = zefQuaternion::InterpolateAroundAxis(
        zefQuaternion::FromMatrix(a), zefQuaternion::FromMatrix(b), t, zefVector4::UnitZ(), false);
    zefMatrix44 r;
    zefQuaternion::ToMatrix(&r, q);
    const zefVector4 ta = a.row[3], tb = b.row[3];
    r.row[3] = zefVector4::Set(ta.x + (tb.x - ta.x) * t, ta.y + (tb.y - ta.y) * t, ta.z + (tb.z - ta.z) * t, 1.0f);
    return r;
}

bool zefMatrix44::ReadFromStream(BinaryReadStream* stream) {
    float values[16];
    static_assert(sizeof values == 64);
    if (!stream->ReadFixed(values, sizeof values))
        return false;
    for (int r = 0; r < 4; ++r)
        row[r] = zefVector4::Set(values[4 * r], values[4 * r + 1], values[4 * r + 2], values[4 * r + 3]);
    return true;
}
