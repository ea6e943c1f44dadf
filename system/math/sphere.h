#pragma once
// A sphere in compact storage; computed in double, rounded on store.

#include "system/math/vector3.h"

struct OrientedBox;
struct Plane;
struct Segment;

struct Sphere {
    zefVector3 centre;
    float radius;

    bool ContainsPoint(const zefVector3& p) const;
    // Touching counts.
    bool IntersectsPlane(const Plane& plane) const;
    bool IntersectsSphere(const Sphere& other) const;
    // distance (may be null) receives the distance along the segment to the entry point,
    // or to the exit point when the start lies inside.
    bool IntersectSegment(const Segment& segment, float* distance) const;
    // Touching counts.
    bool IntersectsOrientedBox(const OrientedBox& box) const;
};
