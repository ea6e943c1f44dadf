#pragma once
// The working vector of all fast code: four floats, 16-byte aligned, every operation
// on four SSE lanes. Positions and directions carry w = 0.
// Horizontal sums keep fixed orders so that results are the same on every build:
// four lanes as (x + z) + (y + w), three lanes as (x + z) + y, two lanes as x + y.

#include "system/math/functions.h"
#include "system/math/vector3.h"

#include <immintrin.h>

#include <cstdint>

struct alignas(16) zefVector4 {
    float x, y, z, w;

    // Register access.
    __m128 Load() const { return _mm_load_ps(&x); }
    void Store(__m128 v) { _mm_store_ps(&x, v); }
    static zefVector4 From(__m128 v) {
        zefVector4 r;
        r.Store(v);
        return r;
    }

    static zefVector4 Set(float x, float y, float z, float w) { return zefVector4{x, y, z, w}; }
    static zefVector4 Set3(float x, float y, float z) { return zefVector4{x, y, z, 0.0f}; }
    static zefVector4 Zero() { return From(_mm_setzero_ps()); }
    static zefVector4 UnitX() { return Set(1.0f, 0.0f, 0.0f, 0.0f); }
    static zefVector4 UnitY() { return Set(0.0f, 1.0f, 0.0f, 0.0f); }
    static zefVector4 UnitZ() { return Set(0.0f, 0.0f, 1.0f, 0.0f); }
    static zefVector4 Splat(float s) { return From(_mm_set1_ps(s)); }
    static void Copy(zefVector4* dst, const zefVector4& src) { dst->Store(src.Load()); }
    void Assign(const zefVector4& src) { Store(src.Load()); }

    // No range check: i is 0 (x) ... 3 (w).
    float GetComponent(int i) const { return (&x)[i]; }
    float* ComponentAddress(int i) { return &x + i; }
    const float* ComponentAddress(int i) const { return &x + i; }

    // Lane masks (all ones where set).
    static zefVector4 SignMask() { return Mask(0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u); }
    static zefVector4 MaskW() { return Mask(0, 0, 0, ~0u); }
    static zefVector4 MaskXYZ() { return Mask(~0u, ~0u, ~0u, 0); }
    static zefVector4 MaskXY() { return Mask(~0u, ~0u, 0, 0); }
    static zefVector4 MaskXZ() { return Mask(~0u, 0, ~0u, 0); }
    static zefVector4 MaskYZ() { return Mask(0, ~0u, ~0u, 0); }
    static zefVector4 MaskYW() { return Mask(0, ~0u, 0, ~0u); }
    static zefVector4 Mask(uint32_t mx, uint32_t my, uint32_t mz, uint32_t mw) {
        return From(_mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(mx), static_cast<int>(my),
                                                    static_cast<int>(mz), static_cast<int>(mw))));
    }

    // Flips every sign bit, so 0 becomes -0.
    static zefVector4 Negate(const zefVector4& a) { return From(_mm_xor_ps(a.Load(), SignMask().Load())); }
    static zefVector4 Add(const zefVector4& a, const zefVector4& b) { return From(_mm_add_ps(a.Load(), b.Load())); }
    static zefVector4 Sub(const zefVector4& a, const zefVector4& b) { return From(_mm_sub_ps(a.Load(), b.Load())); }
    static zefVector4 MulComponents(const zefVector4& a, const zefVector4& b) {
        return From(_mm_mul_ps(a.Load(), b.Load()));
    }
    static zefVector4 DivComponents(const zefVector4& a, const zefVector4& b) {
        return From(_mm_div_ps(a.Load(), b.Load()));
    }
    // a·b + c (two roundings, no fused form).
    static zefVector4 MulAdd(const zefVector4& a, const zefVector4& b, const zefVector4& c) {
        return From(_mm_add_ps(_mm_mul_ps(a.Load(), b.Load()), c.Load()));
    }
    // c - a·b.
    static zefVector4 NegMulSub(const zefVector4& a, const zefVector4& b, const zefVector4& c) {
        return From(_mm_sub_ps(c.Load(), _mm_mul_ps(a.Load(), b.Load())));
    }
    void Scale(float s) { Store(_mm_mul_ps(Load(), _mm_set1_ps(s))); }
    static void Scale(zefVector4* out, const zefVector4& a, float s) {
        out->Store(_mm_mul_ps(a.Load(), _mm_set1_ps(s)));
    }
    static zefVector4 GetScaled(const zefVector4& a, float s) { return From(_mm_mul_ps(a.Load(), _mm_set1_ps(s))); }
    // No zero check.
    static zefVector4 DivScalar(const zefVector4& a, float s) { return From(_mm_div_ps(a.Load(), _mm_set1_ps(s))); }

    // Stored forms: the result written to a caller's vector (which may be an input).
    static zefVector4* Add(zefVector4* out, const zefVector4& a, const zefVector4& b) {
        out->Store(_mm_add_ps(a.Load(), b.Load()));
        return out;
    }
    static zefVector4* Sub(zefVector4* out, const zefVector4& a, const zefVector4& b) {
        out->Store(_mm_sub_ps(a.Load(), b.Load()));
        return out;
    }
    static zefVector4* MulComponents(zefVector4* out, const zefVector4& a, const zefVector4& b) {
        out->Store(_mm_mul_ps(a.Load(), b.Load()));
        return out;
    }
    static zefVector4* MulAdd(zefVector4* out, const zefVector4& a, const zefVector4& b, const zefVector4& c) {
        out->Store(_mm_add_ps(_mm_mul_ps(a.Load(), b.Load()), c.Load()));
        return out;
    }
    static zefVector4* Negate(zefVector4* out, const zefVector4& a) {
        out->Store(_mm_xor_ps(a.Load(), SignMask().Load()));
        return out;
    }
    static zefVector4* Cross3(zefVector4* out, const zefVector4& a, const zefVector4& b) {
        *out = Cross3(a, b);
        return out;
    }
    static zefVector4* GetNormalized(zefVector4* out, const zefVector4& a) {
        out->Store(NormalizedLanes(a.Load()));
        return out;
    }
    static zefVector4* RotateAroundAxis(zefVector4* out, const zefVector4& v, const zefVector4& axis, float angle) {
        *out = RotateAroundAxis(v, axis, angle);
        return out;
    }

    // Horizontal sums in the fixed orders; the result is in every lane.
    static __m128 Sum4(__m128 p) {
        const __m128 s = _mm_add_ps(p, _mm_movehl_ps(p, p));                       // x+z, y+w
        return _mm_add_ps(_mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 0, 0)),
                          _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1)));          // (x+z)+(y+w)
    }
    static __m128 Sum3(__m128 p) {
        const __m128 s = _mm_add_ss(p, _mm_movehl_ps(p, p));                       // x+z
        const __m128 r = _mm_add_ss(s, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))); // (x+z)+y
        return _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0));
    }
    static __m128 Sum2(__m128 p) {
        const __m128 r = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
        return _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0));
    }

    static float Dot(const zefVector4& a, const zefVector4& b) {
        return _mm_cvtss_f32(Sum4(_mm_mul_ps(a.Load(), b.Load())));
    }
    static zefVector4 DotSplat(const zefVector4& a, const zefVector4& b) {
        return From(Sum4(_mm_mul_ps(a.Load(), b.Load())));
    }
    static float Dot3(const zefVector4& a, const zefVector4& b) {
        return _mm_cvtss_f32(Sum3(_mm_mul_ps(a.Load(), b.Load())));
    }
    static zefVector4 Dot3Splat(const zefVector4& a, const zefVector4& b) {
        return From(Sum3(_mm_mul_ps(a.Load(), b.Load())));
    }
    float LengthSquared() const { return Dot(*this, *this); }
    float Length() const { return _mm_cvtss_f32(_mm_sqrt_ss(Sum4(_mm_mul_ps(Load(), Load())))); }
    float LengthSquared3() const { return Dot3(*this, *this); }
    float Length3() const { return _mm_cvtss_f32(_mm_sqrt_ss(Sum3(_mm_mul_ps(Load(), Load())))); }
    float LengthSquared2() const { return _mm_cvtss_f32(Sum2(_mm_mul_ps(Load(), Load()))); }
    float Length2() const { return _mm_cvtss_f32(_mm_sqrt_ss(Sum2(_mm_mul_ps(Load(), Load())))); }
    static float DistanceSquared3(const zefVector4& a, const zefVector4& b) {
        const __m128 d = _mm_sub_ps(a.Load(), b.Load());
        return _mm_cvtss_f32(Sum3(_mm_mul_ps(d, d)));
    }

    // Divides by the four-lane length; a zero vector gives NaN lanes.
    void Normalize() { Store(NormalizedLanes(Load())); }
    zefVector4 GetNormalized() const { return From(NormalizedLanes(Load())); }
    // As Normalize, but a zero-length vector stays as it is.
    void NormalizeIfNonZero() {
        if (LengthSquared() != 0.0f)
            Normalize();
    }
    static __m128 NormalizedLanes(__m128 v) { return _mm_div_ps(v, _mm_sqrt_ps(Sum4(_mm_mul_ps(v, v)))); }

    // From the rotated lane orders (y, z, x, w) and (z, x, y, w): the w lane is
    // a.w·b.w - a.w·b.w, 0 for finite w.
    static zefVector4 Cross3(const zefVector4& a, const zefVector4& b) {
        const __m128 va = a.Load(), vb = b.Load();
        const __m128 a1 = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 b1 = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 a2 = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 b2 = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 0, 2, 1));
        return From(_mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2)));
    }

    static zefVector4 Sqrt(const zefVector4& a) { return From(_mm_sqrt_ps(a.Load())); }
    static zefVector4 Abs(const zefVector4& a) { return From(_mm_andnot_ps(SignMask().Load(), a.Load())); }

    static zefVector4 Less(const zefVector4& a, const zefVector4& b) { return From(_mm_cmplt_ps(a.Load(), b.Load())); }
    static zefVector4 LessEqual(const zefVector4& a, const zefVector4& b) {
        return From(_mm_cmple_ps(a.Load(), b.Load()));
    }
    static zefVector4 Greater(const zefVector4& a, const zefVector4& b) {
        return From(_mm_cmpgt_ps(a.Load(), b.Load()));
    }
    static zefVector4 GreaterEqual(const zefVector4& a, const zefVector4& b) {
        return From(_mm_cmpge_ps(a.Load(), b.Load()));
    }
    static bool AllLess(const zefVector4& a, const zefVector4& b) {
        return _mm_movemask_ps(_mm_cmplt_ps(a.Load(), b.Load())) == 15;
    }
    static bool AllLessEqual(const zefVector4& a, const zefVector4& b) {
        return _mm_movemask_ps(_mm_cmple_ps(a.Load(), b.Load())) == 15;
    }
    static bool AllGreater(const zefVector4& a, const zefVector4& b) {
        return _mm_movemask_ps(_mm_cmpgt_ps(a.Load(), b.Load())) == 15;
    }
    static bool AllGreaterEqual(const zefVector4& a, const zefVector4& b) {
        return _mm_movemask_ps(_mm_cmpge_ps(a.Load(), b.Load())) == 15;
    }
    // Lane by lane: b where the mask is set, a elsewhere.
    static zefVector4 Select(const zefVector4& a, const zefVector4& b, const zefVector4& mask) {
        const __m128 m = mask.Load();
        return From(_mm_or_ps(_mm_and_ps(b.Load(), m), _mm_andnot_ps(m, a.Load())));
    }

    static zefVector4 SplatX(const zefVector4& a) { return Permute<0, 0, 0, 0>(a); }
    static zefVector4 SplatY(const zefVector4& a) { return Permute<1, 1, 1, 1>(a); }
    static zefVector4 SplatZ(const zefVector4& a) { return Permute<2, 2, 2, 2>(a); }
    static zefVector4 SplatW(const zefVector4& a) { return Permute<3, 3, 3, 3>(a); }

    // Lane permutation of one vector: result lane k = a[Ik].
    template <int I0, int I1, int I2, int I3>
    static zefVector4 Permute(const zefVector4& a) {
        static_assert(I0 >= 0 && I0 < 4 && I1 >= 0 && I1 < 4 && I2 >= 0 && I2 < 4 && I3 >= 0 && I3 < 4);
        const __m128 v = a.Load();
        return From(_mm_shuffle_ps(v, v, _MM_SHUFFLE(I3, I2, I1, I0)));
    }
    // Lane permutation of two vectors: index 0-3 reads a, 4-7 reads b.
    template <int I0, int I1, int I2, int I3>
    static zefVector4 Permute2(const zefVector4& a, const zefVector4& b) {
        static_assert(I0 >= 0 && I0 < 8 && I1 >= 0 && I1 < 8 && I2 >= 0 && I2 < 8 && I3 >= 0 && I3 < 8);
        const __m128 va = a.Load(), vb = b.Load();
        if constexpr (I0 < 4 && I1 < 4 && I2 >= 4 && I3 >= 4) {
            return From(_mm_shuffle_ps(va, vb, _MM_SHUFFLE(I3 - 4, I2 - 4, I1, I0)));
        } else if constexpr (I0 >= 4 && I1 >= 4 && I2 < 4 && I3 < 4) {
            return From(_mm_shuffle_ps(vb, va, _MM_SHUFFLE(I3, I2, I1 - 4, I0 - 4)));
        } else {
            // Lanes from both sources in any order: permute each, then pick per lane.
            const __m128 pa = _mm_shuffle_ps(va, va, _MM_SHUFFLE(I3 & 3, I2 & 3, I1 & 3, I0 & 3));
            const __m128 pb = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(I3 & 3, I2 & 3, I1 & 3, I0 & 3));
            const __m128 m = Mask(I0 >= 4 ? ~0u : 0u, I1 >= 4 ? ~0u : 0u, I2 >= 4 ? ~0u : 0u,
                                  I3 >= 4 ? ~0u : 0u)
                                 .Load();
            return From(_mm_or_ps(_mm_and_ps(m, pb), _mm_andnot_ps(m, pa)));
        }
    }

    // All four lanes exactly equal (so -0 equals 0 and NaN equals nothing).
    bool operator==(const zefVector4& b) const { return _mm_movemask_ps(_mm_cmpeq_ps(Load(), b.Load())) == 15; }
    bool operator!=(const zefVector4& b) const { return !(*this == b); }

    // Every lane: max(a - b, b - a) <= the tolerance lane.
    static bool IsNearlyEqual(const zefVector4& a, const zefVector4& b, const zefVector4& tolerance) {
        const __m128 va = a.Load(), vb = b.Load();
        const __m128 d = _mm_max_ps(_mm_sub_ps(va, vb), _mm_sub_ps(vb, va));
        return _mm_movemask_ps(_mm_cmple_ps(d, tolerance.Load())) == 15;
    }
    static bool IsNearlyEqual(const zefVector4& a, const zefVector4& b, float s) {
        return IsNearlyEqual(a, b, Splat(s));
    }
    // Bound 2·eps: with eps = 0.0005 the lanes may differ by 0.001.
    static bool IsNearlyEqual(const zefVector4& a, const zefVector4& b, Math::Epsilon eps) {
        return IsNearlyEqual(a, b, Splat(eps.Bound()));
    }
    bool IsNearlyZero() const { return IsWithinAbs(0.001f); }
    bool IsWithinAbs(float s) const {
        return _mm_movemask_ps(_mm_cmple_ps(Abs(*this).Load(), _mm_set1_ps(s))) == 15;
    }

    static zefVector4 ZeroZ(const zefVector4& a) { return From(_mm_andnot_ps(Mask(0, 0, ~0u, 0).Load(), a.Load())); }
    static zefVector4 ZeroZW(const zefVector4& a) { return From(_mm_and_ps(MaskXY().Load(), a.Load())); }

    static zefVector4 FromVector3(const zefVector3& v) { return Set(v.x, v.y, v.z, 0.0f); }
    zefVector3 ToVector3() const { return zefVector3{x, y, z}; }

    // origin + (r cos p sin h, r cos p cos h, r sin p, 0): heading 0 looks along +y.
    static zefVector4 FromSpherical(const zefVector4& origin, float heading, float pitch, float length);
    // Of d = a - b: the four-lane length, pitch asin(d.z / length) (0 for a length of at
    // most 0.0005) and heading atan2(d.x, d.y).
    static void ToSpherical(const zefVector4& a, const zefVector4& b, float* heading, float* pitch,
                            float* distance);

    // Dot product of the two vectors normalised over four lanes.
    static float CosAngle(const zefVector4& a, const zefVector4& b);
    // Its arc cosine: 0 at a cosine of 1 or more, pi at -1 or less.
    static float Angle(const zefVector4& a, const zefVector4& b);
    // The angle between two unit vectors, negative when (a × b) · axis < 0.
    static float SignedAngle(const zefVector4& a, const zefVector4& b, const zefVector4& axis);
    static float SignedAngleNormalized(const zefVector4& a, const zefVector4& b, const zefVector4& axis);
    // v normalised, rotated by the rotation of the angle about the axis, normalised again.
    static zefVector4 RotateAroundAxis(const zefVector4& v, const zefVector4& axis, float angle);
};
