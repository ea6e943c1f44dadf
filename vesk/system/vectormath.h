#pragma once
// Four-float vectors and row-major 4x4 float matrices (points are row vectors:
// x * row0 + y * row1 + z * row2 + w * row3), 16-byte aligned.

#include <cstdint>

namespace Vesk {

struct alignas(16) Vector4 {
    float x, y, z, w;

    static Vector4 Multiply(const Vector4& a, const Vector4& b);
    static Vector4 MultiplyAdd(const Vector4& a, const Vector4& b, const Vector4& c);
    static Vector4 Splat(float s);
    static Vector4 SplatInt(int32_t s);
    static Vector4 InterleaveLow(const Vector4& a, const Vector4& b);
    static Vector4 InterleaveHigh(const Vector4& a, const Vector4& b);
    // (a AND NOT mask) OR (b AND mask), bit by bit.
    static Vector4 Select(const Vector4& a, const Vector4& b, const Vector4& mask);
    static Vector4 Broadcast(const Vector4& v, int lane);

    static Vector4 Zero() { return {0, 0, 0, 0}; }
    static Vector4 One() { return {1, 1, 1, 1}; }
    static Vector4 UnitX() { return {1, 0, 0, 0}; }
    static Vector4 UnitY() { return {0, 1, 0, 0}; }
    static Vector4 UnitZ() { return {0, 0, 1, 0}; }
    static Vector4 UnitW() { return {0, 0, 0, 1}; }
    static Vector4 MaskXYZ();
    static Vector4 MaskW();
    static Vector4 MaskAllButX();
    static Vector4 MaskAllButY();
    static Vector4 MaskAllButZ();

    float Lane(int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

struct alignas(16) Matrix44 {
    Vector4 row[4];

    static void Identity(Matrix44* m);
    static void Copy(Matrix44* out, const Matrix44& in);
    static void SetRow(Matrix44* m, int i, const Vector4& v);
    static void SetColumn(Matrix44* m, int i, const Vector4& v);
    // out may be in itself.
    static void Transpose(Matrix44* out, const Matrix44& in);
    // a becomes b * a.
    static void Concatenate(Matrix44* a, const Matrix44& b);
    static void SetTranslation(Matrix44* m, const Vector4& v);
    static void Scale(Matrix44* m, const Vector4& v);
    // x, y, z transformed as a point; w taken from wSource.
    static Vector4 TransformPoint(const Matrix44& m, const Vector4& p, const Vector4& wSource);

    float At(int r, int c) const { return row[r].Lane(c); }
};

} // namespace Vesk
