#pragma once
// A box with its own frame: centre, three unit axes and the half extents along them.

#include "system/math/vector3.h"

struct Plane;

struct OrientedBox {
    zefVector3 centre;
    zefVector3 axes[3];
    zefVector3 halfExtents;

    // The axis-aligned box spanned by a and b.
    void FromTwoPoints(const zefVector3& a, const zefVector3& b);
    // The axes are normalised.
    void Set(const zefVector3& c, const zefVector3 boxAxes[3], const zefVector3& half);
    // About a unit axis through the origin: the centre moves too.
    void Rotate(const zefVector3& axis, float angle);
    // The faces and corners count as inside.
    bool ContainsPoint(const zefVector3& p) const;
    bool IntersectsPlane(const Plane& plane) const;
    // Separating-axis test; touching counts as intersecting.
    bool IntersectsOrientedBox(const OrientedBox& other) const;
};
