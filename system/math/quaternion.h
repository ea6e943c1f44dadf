#pragma once
// Rotations as unit quaternions (x, y, z vector part, w scalar part), 16-byte aligned.
// Products are Hamilton products: a ⊗ b applies b first, then a. A unit quaternion q
// rotates actively: v' = q v q*.

#include "system/math/vector4.h"

struct zefMatrix44;

struct alignas(16) zefQuaternion {
    float x, y, z, w;

    __m128 Load() const { return _mm_load_ps(&x); }
    void Store(__m128 v) { _mm_store_ps(&x, v); }
    static zefQuaternion From(__m128 v) {
        zefQuaternion q;
        q.Store(v);
        return q;
    }
    zefVector4 AsVector() const { return zefVector4::From(Load()); }
    static zefQuaternion FromVector(const zefVector4& v) { return From(v.Load()); }
    static zefQuaternion Set(float x, float y, float z, float w) { return zefQuaternion{x, y, z, w}; }

    static zefQuaternion Identity() { return zefQuaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    static zefQuaternion Conjugate(const zefQuaternion& q) {
        return From(_mm_xor_ps(q.Load(), _mm_and_ps(zefVector4::SignMask().Load(), zefVector4::MaskXYZ().Load())));
    }
    // The conjugate over the four-lane squared norm; no zero check.
    static zefQuaternion Inverse(const zefQuaternion& q) {
        const __m128 v = q.Load();
        return From(_mm_div_ps(Conjugate(q).Load(), zefVector4::Sum4(_mm_mul_ps(v, v))));
    }
    void Normalize() { Store(zefVector4::NormalizedLanes(Load())); }
    zefQuaternion GetNormalized() const { return From(zefVector4::NormalizedLanes(Load())); }
    static float Dot(const zefQuaternion& a, const zefQuaternion& b) {
        return _mm_cvtss_f32(zefVector4::Sum4(_mm_mul_ps(a.Load(), b.Load())));
    }

    // Hamilton product a ⊗ b, summed as ((a.w·b + a.x·B1) + a.y·B2) + a.z·B3 with
    // B1 = (b.w, -b.z, b.y, -b.x), B2 = (b.z, b.w, -b.x, -b.y), B3 = (-b.y, b.x, b.w, -b.z).
    static zefQuaternion Multiply(const zefQuaternion& a, const zefQuaternion& b) {
        const __m128 va = a.Load(), vb = b.Load();
        const __m128 b1 = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(0, 1, 2, 3)),
                                     zefVector4::Mask(0, 0x80000000u, 0, 0x80000000u).Load());
        const __m128 b2 = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(1, 0, 3, 2)),
                                     zefVector4::Mask(0, 0, 0x80000000u, 0x80000000u).Load());
        const __m128 b3 = _mm_xor_ps(_mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 3, 0, 1)),
                                     zefVector4::Mask(0x80000000u, 0, 0, 0x80000000u).Load());
        __m128 r = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 3, 3)), vb);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(0, 0, 0, 0)), b1));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(1, 1, 1, 1)), b2));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 2, 2, 2)), b3));
        return From(r);
    }
    zefQuaternion& operator*=(const zefQuaternion& b) { return *this = Multiply(*this, b); }
    zefQuaternion operator*(const zefQuaternion& b) const { return Multiply(*this, b); }

    // Stored forms: the result written to a caller's quaternion (which may be an input).
    static zefQuaternion* Multiply(zefQuaternion* out, const zefQuaternion& a, const zefQuaternion& b) {
        *out = Multiply(a, b);
        return out;
    }
    static zefQuaternion* FromAxisAngle(zefQuaternion* out, const zefVector4& axis, float angle) {
        *out = FromAxisAngle(axis, angle);
        return out;
    }
    static zefQuaternion* Slerp(zefQuaternion* out, const zefQuaternion& a, const zefQuaternion& b, float t) {
        *out = Slerp(a, b, t);
        return out;
    }
    static zefVector4* RotateVector(zefVector4* out, const zefQuaternion& q, const zefVector4& v) {
        *out = RotateVector(q, v);
        return out;
    }

    // Exact bit equality of all four lanes.
    bool operator==(const zefQuaternion& b) const { return AsVector() == b.AsVector(); }
    bool operator!=(const zefQuaternion& b) const { return !(*this == b); }

    // 2·[(u·v)·u + w·(u × v) + (w² - 0.5)·v] with u = (x, y, z); the result's w is 0.
    // The quaternion must be of unit length.
    static zefVector4 RotateVector(const zefQuaternion& q, const zefVector4& v);
    static zefVector4 InverseRotateVector(const zefQuaternion& q, const zefVector4& v);

    // A zero axis gives the identity; the axis need not be of unit length.
    static zefQuaternion FromAxisAngle(const zefVector4& axis, float angle);
    void ToAxisAngle(zefVector4* axis, float* angle) const;
    // The rotation that turns the unit vector u into the unit vector v; for opposite
    // vectors a half turn about x, (1, 0, 0, 0).
    static zefQuaternion FromTwoVectors(const zefVector4& u, const zefVector4& v);
    static zefQuaternion FromTwoVectorsRaw(const zefVector4& u, const zefVector4& v);
    // q_y(a) ⊗ q_x(b) ⊗ q_z(c): first c about z, then b about x, then a about y.
    static zefQuaternion FromEuler(float a, float b, float c);
    void ToEulerAngles(float* a, float* b, float* c) const;

    static zefQuaternion FromMatrix(const zefMatrix44& m);
    static void ToMatrix(zefMatrix44* out, const zefQuaternion& q);

    static zefQuaternion Nlerp(const zefQuaternion& a, const zefQuaternion& b, float t);
    // On the shorter arc; b itself when the two are (nearly) equal or opposite.
    static zefQuaternion Slerp(const zefQuaternion& a, const zefQuaternion& b, float t);
    static zefQuaternion SlerpLongWay(const zefQuaternion& a, const zefQuaternion& b, float t);
    // Nlerp for close rotations, Slerp once the dot product falls below 0.98935574.
    static zefQuaternion Interpolate(const zefQuaternion& a, const zefQuaternion& b, const zefVector4& t);
    static zefQuaternion InterpolateScalar(const zefQuaternion& a, const zefQuaternion& b, float t);
    // Keeps the sweep's sense about the reference axis; otherWay takes the other arc.
    static zefQuaternion InterpolateAroundAxis(const zefQuaternion& a, const zefQuaternion& b, float t,
                                               const zefVector4& reference, bool otherWay);

    // Logarithm and exponential of unit quaternions (the vector part carries the
    // half angle); squad control points; slerp that never flips to the short way
    // and leaves the result unnormalised.
    static zefQuaternion Exp(const zefVector4& v);
    static zefVector4 Log(const zefQuaternion& q);
    static zefQuaternion SlerpLong(const zefQuaternion& a, const zefQuaternion& b, float t);
    static zefQuaternion SquadControl(const zefQuaternion& previous, const zefQuaternion& current,
                                      const zefQuaternion& next);

    // The dot product's bit pattern (as a signed integer) below which Interpolate slerps.
    static constexpr int32_t kSlerpThresholdBits = 0x3F7D466B;
};
