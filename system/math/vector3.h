#pragma once
// The compact storage vector: three floats, 4-byte alignment. Arithmetic runs one
// component at a time in double and is rounded to float when stored.

#include "system/math/functions.h"

#include <cmath>

struct zefVector3 {
    float x, y, z;

    static zefVector3 Set(float x, float y, float z) { return zefVector3{x, y, z}; }
    static void Copy(zefVector3* dst, const zefVector3& src) { *dst = src; }
    // The one shared zero constant.
    static const zefVector3& Zero();

    void GetComponents(float* outX, float* outY, float* outZ) const {
        *outX = x;
        *outY = y;
        *outZ = z;
    }
    // No range check: i is 0, 1 or 2.
    float operator[](int i) const { return (&x)[i]; }
    float& operator[](int i) { return (&x)[i]; }

    static zefVector3 Add(const zefVector3& a, const zefVector3& b) {
        return {F(D(a.x) + b.x), F(D(a.y) + b.y), F(D(a.z) + b.z)};
    }
    static zefVector3 Sub(const zefVector3& a, const zefVector3& b) {
        return {F(D(a.x) - b.x), F(D(a.y) - b.y), F(D(a.z) - b.z)};
    }
    static zefVector3 Negate(const zefVector3& a) { return {-a.x, -a.y, -a.z}; }
    zefVector3& operator+=(const zefVector3& b) { return *this = Add(*this, b); }

    static zefVector3 Scale(const zefVector3& a, float s) {
        return {F(D(a.x) * s), F(D(a.y) * s), F(D(a.z) * s)};
    }
    // No zero check.
    static void DivScalar(zefVector3* out, const zefVector3& a, float s) {
        *out = {F(D(a.x) / s), F(D(a.y) / s), F(D(a.z) / s)};
    }
    zefVector3& operator/=(float s) {
        DivScalar(this, *this, s);
        return *this;
    }

    static float Dot(const zefVector3& a, const zefVector3& b) { return F(DotD(a, b)); }
    static zefVector3 Cross(const zefVector3& a, const zefVector3& b) {
        return {F(D(a.y) * b.z - D(a.z) * b.y), F(D(a.z) * b.x - D(a.x) * b.z),
                F(D(a.x) * b.y - D(a.y) * b.x)};
    }
    float LengthSquared() const { return F(DotD(*this, *this)); }
    float Length() const { return F(std::sqrt(DotD(*this, *this))); }

    // Divides by the length; a zero vector gives NaN components.
    void Normalize() {
        const double length = std::sqrt(DotD(*this, *this));
        x = F(x / length);
        y = F(y / length);
        z = F(z / length);
    }
    zefVector3 GetNormalized() const {
        zefVector3 r = *this;
        r.Normalize();
        return r;
    }
    float Distance(const zefVector3& p) const {
        const double dx = D(x) - p.x, dy = D(y) - p.y, dz = D(z) - p.z;
        return F(std::sqrt(dx * dx + dy * dy + dz * dz));
    }

    bool IsNearlyEqual(const zefVector3& o, float tolerance = Math::DefaultEpsilon) const {
        return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
               std::fabs(z - o.z) <= tolerance;
    }
    // The fixed form with the position tolerance 0.001.
    bool IsNearlyEqualWide(const zefVector3& o) const { return IsNearlyEqual(o, 0.001f); }
    bool IsNearlyEqual(const zefVector3& o, Math::Epsilon eps) const {
        return IsNearlyEqual(o, eps.Bound());
    }
    bool IsNearlyZero(float tolerance = Math::DefaultEpsilon) const {
        return std::fabs(x) <= tolerance && std::fabs(y) <= tolerance && std::fabs(z) <= tolerance;
    }
    bool operator!=(const zefVector3& o) const { return x != o.x || y != o.y || z != o.z; }
    bool operator==(const zefVector3& o) const { return !(*this != o); }

    // The column-form rotation of v by the angle about a unit axis (Rodrigues), in double.
    static zefVector3 RotateAroundAxis(const zefVector3& v, float angle, const zefVector3& axis);

private:
    static double D(float f) { return static_cast<double>(f); }
    static float F(double d) { return static_cast<float>(d); }
    static double DotD(const zefVector3& a, const zefVector3& b) {
        return D(a.x) * b.x + D(a.y) * b.y + D(a.z) * b.z;
    }
};
