#pragma once
// A segment from start to end in compact storage; computed in double, rounded on store.

#include "system/math/vector3.h"

struct OrientedBox;
struct Plane;
struct zefMatrix44;

struct Segment {
    zefVector3 start;
    zefVector3 end;

    void Set(const zefVector3& s, const zefVector3& e);
    void Translate(const zefVector3& v);
    void Transform(const zefMatrix44& m);
    // About a unit axis through the origin.
    void Rotate(const zefVector3& axis, float angle);

    // False for a segment parallel to the plane within 0.0005, even one lying in it.
    bool IntersectsPlane(const Plane& plane) const;
    bool IntersectPlane(const Plane& plane, zefVector3* point) const;
    // Within 0.0005 per component.
    bool ContainsPoint(const zefVector3& p) const;
    // False when p projects before the start or beyond the end.
    bool ProjectPoint(const zefVector3& p, zefVector3* out) const;
    // The point of this segment's line nearest to the other's line; false for parallel lines.
    bool ClosestApproach(const Segment& other, zefVector3* point) const;
    // Touching counts as intersecting.
    bool IntersectsOrientedBox(const OrientedBox& box) const;
};
