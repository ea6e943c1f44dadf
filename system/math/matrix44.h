#pragma once
// 4x4 transform: rows 0-2 are the images of the x, y and z axes (w = 0), row 3 the
// translation (w = 1). Points and directions are row vectors; A × B applies A first.
// A child's world matrix is its local matrix times its parent's world matrix.

#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class BinaryReadStream;

struct alignas(16) zefMatrix44 {
    zefVector4 row[4];

    float Get(int r, int c) const { return row[r].GetComponent(c); }

    // One shared identity matrix.
    static const zefMatrix44* Identity();
    // Sixteen floats given column by column: argument k becomes element (k mod 4, k div 4).
    static zefMatrix44 Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                           float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                           float m15);
    static void Copy(zefMatrix44* dst, const zefMatrix44& src) {
        for (int i = 0; i < 4; ++i)
            dst->row[i].Assign(src.row[i]);
    }

    static zefMatrix44 MakeTranslation(const zefVector4& t);
    // Row 3 with w cleared.
    zefVector4 GetTranslation() const {
        return zefVector4::From(_mm_and_ps(row[3].Load(), zefVector4::MaskXYZ().Load()));
    }
    // Row 3 = (t.x, t.y, t.z, 1); the w of t is ignored.
    void SetTranslation(const zefVector4& t) {
        row[3].Store(_mm_or_ps(_mm_and_ps(t.Load(), zefVector4::MaskXYZ().Load()),
                               _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)));
    }
    static zefMatrix44 FromScale(const zefVector4& s);
    // The axis is taken as given (unit length expected); the rotation rows take its w.
    static zefMatrix44 FromAxisAngle(const zefVector4& axis, float angle);
    // Row 1 = direction as given, row 0 = normalise(direction × up), row 2 = normalise(row 0 × direction).
    static zefMatrix44 FromDirection(const zefVector4& direction, const zefVector4& up);
    // Row 2 = up as given, row 0 = normalise(direction × up), row 1 = normalise(up × row 0).
    static zefMatrix44 FromUpAndDirection(const zefVector4& direction, const zefVector4& up);
    // A camera at eye looking at target: rows 0-2 as FromDirection of the normalised
    // direction to the target, row 3 the eye (w 1).
    static zefMatrix44 LookAt(const zefVector4& eye, const zefVector4& target, const zefVector4& up);

    // this = other × this; returns the new row 3.
    zefVector4 PreMultiply(const zefMatrix44& other);
    // dst = other × this.
    void CopyAndMultiply(zefMatrix44* dst, const zefMatrix44& other) const;
    // dst = other × src, formed in a temporary so dst may be src.
    static void Multiply(zefMatrix44* dst, const zefMatrix44& src, const zefMatrix44& other);

    // For orthonormal rotation rows only (no scale, no shear).
    void InvertRigid();
    zefMatrix44 GetInverseRigid() const;
    // The general inverse. A singular matrix (determinant 0) is left unchanged and
    // gives false.
    bool Invert();
    bool GetInverse(zefMatrix44* out) const;
    void Orthonormalize();

    // v.x·row0 + v.y·row1 + v.z·row2.
    zefVector4 TransformVector(const zefVector4& v) const {
        const __m128 p = v.Load();
        __m128 r = _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)), row[0].Load());
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)), row[1].Load()));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), row[2].Load()));
        return zefVector4::From(r);
    }
    // xyz of p.x·row0 + p.y·row1 + p.z·row2 + row3, with the given w.
    zefVector4 TransformPoint(const zefVector4& p, float w) const {
        __m128 r = _mm_add_ps(TransformVector(p).Load(), row[3].Load());
        r = _mm_or_ps(_mm_and_ps(r, zefVector4::MaskXYZ().Load()), _mm_setr_ps(0.0f, 0.0f, 0.0f, w));
        return zefVector4::From(r);
    }
    zefVector4 TransformPoint3(const zefVector4& p) const { return TransformPoint(p, 0.0f); }
    // x·row0 + y·row1 + z·row2 + row3, stored as three floats.
    zefVector3 TransformPoint(const zefVector3& p) const {
        return TransformPoint(zefVector4::FromVector3(p), 0.0f).ToVector3();
    }
    // v.x·row0 + v.y·row1 + v.z·row2 + v.w·row3.
    zefVector4 Transform4(const zefVector4& v) const {
        const __m128 p = v.Load();
        __m128 r = TransformVector(v).Load();
        r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)), row[3].Load()));
        return zefVector4::From(r);
    }

    // Sixteen floats (64 bytes) from the stream, refilling it when fewer are buffered.
    // False when the data ends first: the stream is failed and the matrix unchanged.
    bool ReadFromStream(BinaryReadStream* stream);

    // Rotation by InterpolateAroundAxis about +z (the shorter sweep); translation by lerp.
    static zefMatrix44 Interpolate(const zefMatrix44& a, const zefMatrix44& b, float t);
};
