#pragma once
// A plane as four floats: the points p with n·p + d = 0. The positive side is the side
// the normal points to.

#include "system/math/vector3.h"

#include <cstdint>

struct Sphere;
struct zefMatrix44;
struct zefVector4;

struct Plane {
    float nx, ny, nz, d;

    void Set(const zefVector3& normal, float dist);
    void Copy(const Plane& other) { *this = other; }
    void Clear();
    void FromNormalAndPoint(const zefVector3& n, const zefVector3& p);
    // n = normalise((b - a) × (c - a)) without a zero check: a degenerate triangle gives NaN.
    void FromThreePoints(const zefVector3& a, const zefVector3& b, const zefVector3& c);
    // False, leaving the plane unchanged, when the normal is no longer than 0.0005.
    bool Normalize();
    // The all-zero plane when Normalize fails.
    Plane GetNormalized() const;
    zefVector3 GetNormal() const { return zefVector3{nx, ny, nz}; }
    float Distance(const zefVector3& p) const;
    void ProjectPoint(const zefVector3& p, zefVector3* out) const;
    bool IsNearlyEqual(const Plane& other) const;
    bool IntersectsSphere(const Sphere& sphere) const;

    // Box culling against planes whose positive side is outside (the physics query
    // helpers of the game layer provide these). Boxes are (minimum, maximum), x, y, z
    // read; a transform takes the box's own coordinates to the plane's.
    // Classification: 1 behind or touching from behind, 2 wholly in front, 3 straddling.
    static int32_t IsBoxInFront(const Plane& plane, const zefVector4& minimum, const zefVector4& maximum);
    static int32_t IsTransformedBoxInFront(const Plane& plane, const zefMatrix44& transform,
                                           const zefVector4& minimum, const zefVector4& maximum);
    static int32_t ClassifyBox(const Plane& plane, const zefVector4& minimum, const zefVector4& maximum);
    static int32_t ClassifyTransformedBox(const Plane& plane, const zefMatrix44& transform,
                                          const zefVector4& minimum, const zefVector4& maximum);
    // OR of ClassifyBox over the planes in order, 2 at the first plane that gives 2; 0
    // for no planes.
    static int32_t ClassifyBoxAgainstPlanes(const Plane* planes, uint32_t count, const zefVector4& minimum,
                                            const zefVector4& maximum);
};
