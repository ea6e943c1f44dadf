#pragma once
// Free geometry routines on vectors, boxes and rigid transforms. Outputs go to
// caller-provided objects; nothing allocates or keeps state between calls. Inputs are
// not checked beyond the tolerances named: callers pass non-degenerate vectors.

#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/transform.h"
#include "system/math/vector4.h"

#include <cstdint>

namespace System {
class Clock;
}

namespace Math {

// Angles and directions.

// The angle of v about the unit axis from the unit reference (at right angles to the
// axis), negative when (reference × v') · axis < 0, v' being v without its axis part.
float SignedAngleAroundAxis(const zefVector4& axis, const zefVector4& reference, const zefVector4& v);
// Turns v about the axis so that its angle from the reference lies in lo..hi; a v
// parallel to the axis is left alone.
zefVector4* ClampAngleAroundAxis(const zefVector4& axis, const zefVector4& reference, float lo, float hi,
                                 zefVector4* v);
// Keeps v's horizontal angle from the reference, on v's side, between lo and hi.
zefVector4* ClampHeadingDifference(zefVector4* v, const zefVector4& reference, float lo, float hi);
// Moves v onto the cone of half-angle maxAngle about the axis when it lies outside,
// keeping its length.
zefVector4* ClampToCone(zefVector4* v, const zefVector4& axis, float maxAngle);
// The angle of v's horizontal part about +z from +x towards +y, in -pi..pi. v must have
// a horizontal part.
float AngleFromXAxis(const zefVector4& v);
// The clock whose last step the aim routines carry angles on by: the camera proxy
// installs its own clock while it exists and removes it (null) before destroying it.
// Without a clock the step is 0.
void SetAimClock(const System::Clock* clock);
float GetAimStepSeconds();

// The heading about +z from `from` that passes `to` at the lateral distance offset; with
// the two points together, the current angle carried on at its rate for the aim step.
float AimAngle(const zefVector4& from, const zefVector4& to, float offset, float current, float rate);
// out = (horizontal unit direction x, y, its angle from +x, pitch) from `from` to `to`.
zefVector4* AimDirectionAndAngles(zefVector4* out, const zefVector4& from, const zefVector4& to,
                                  float currentAngle, float angleRate, float currentPitch, float pitchRate);

// Closest points and projections.

// The point of segment a-b nearest to p; beyond an end, that end with its w.
zefVector4* ClosestPointOnSegment(zefVector4* out, const zefVector4& p, const zefVector4& a, const zefVector4& b);
// p moved along the direction onto the plane; (0, 0, 0, 0) when the direction lies in it.
zefVector4* ProjectAlongDirectionOntoPlane(zefVector4* out, const zefVector4& p, const zefVector4& planePoint,
                                           const zefVector4& normal, const zefVector4& direction);
zefVector4* ProjectOntoRectangle(zefVector4* out, const zefVector4& p, const zefVector4& origin,
                                 const zefVector4& normal, const zefVector4& u, const zefVector4& v, float lengthU,
                                 float lengthV, const zefVector4& direction);
// Weights (u, v, 1 - u - v) of the corners A, B, C for p; false, writing nothing, for a
// degenerate triangle.
bool Barycentric(const zefVector3 triangle[3], const zefVector3& p, zefVector3* out);
bool AreCoplanar(const zefVector4& p0, const zefVector4& p1, const zefVector4& p2, const zefVector4& p3);
// lenient: only the value 1 admits points in a thin band outside the edges.
bool IsPointInTriangle(const zefVector4& a, const zefVector4& b, const zefVector4& c, const zefVector4& p,
                       int32_t lenient);
// Whether p lies on c's side of the line through a and b.
bool IsPointOnInnerSideOfEdge(const zefVector4& a, const zefVector4& b, const zefVector4& c, const zefVector4& p,
                              int32_t lenient);

// Boxes, bounds and spheres.

// Corners in the order (min,min,min), (min,min,max), (min,max,min), (min,max,max),
// (max,max,max), (max,max,min), (max,min,max), (max,min,min).
void GetBoxCorners(const zefVector4& min, const zefVector4& max, zefVector4 corners[8]);
void GetBoxFrame(const zefMatrix44& m, const zefVector4& min, const zefVector4& max, zefVector4* center,
                 zefVector4* halfExtents, zefVector4 axes[3]);
// c ± e.x·a0 ± e.y·a1 ± e.z·a2, signs (+,+,+), (+,+,-), (+,-,+), ... (-,-,-).
void GetOrientedBoxCorners(const zefMatrix44& m, const zefVector4& min, const zefVector4& max,
                           zefVector4 corners[8]);
void TransformedBoxMinMax(const zefMatrix44& m, const zefVector4& min, const zefVector4& max, zefVector4* outMin,
                          zefVector4* outMax);
// The box moved to m's translation, seen in m's own frame. A singular m gives false and
// leaves the outputs alone.
bool BoxBoundsInFrame(const zefMatrix44& m, const zefVector4& min, const zefVector4& max, zefVector4* outMin,
                      zefVector4* outMax);
void PointListBounds(const zefVector3* const* lists, const uint32_t* counts, uint32_t listCount,
                     zefVector4* outMin, zefVector4* outMax, const zefMatrix44& m);
void PointListBounds4(const zefVector4* const* lists, const uint32_t* counts, uint32_t listCount,
                      zefVector4* outMin, zefVector4* outMax, const zefMatrix44& m);
void PointListSphere(const zefVector3* const* lists, const uint32_t* counts, uint32_t listCount,
                     zefVector4* center, float* radius);
void PointListSphere4(const zefVector4* const* lists, const uint32_t* counts, uint32_t listCount,
                      zefVector4* center, float* radius);

// Rigid transforms.

// The child placed in the parent's frame.
Transform* ComposeTransforms(Transform* out, const Transform& child, const Transform& parent);
// a seen from the frame.
Transform* RelativeTransform(Transform* out, const Transform& a, const Transform& frame);

// A root-middle-end chain and the target its end should reach.
struct TwoJointChain {
    const Transform* root;
    const Transform* middle;
    const Transform* end;
    zefVector3 target; // blended and corrected in place by the solver
    Transform* outRoot;
    Transform* outMiddle;
    Transform* outEnd;
    float weight;
};
// Moves the chain so that its end reaches the (blended) target, keeping both lengths.
void SolveTwoJointReach(TwoJointChain* chain);

} // namespace Math
