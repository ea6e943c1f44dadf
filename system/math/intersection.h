#pragma once
// Intersection and distance tests on four-lane vectors. Points and directions carry
// w = 0: four-lane dot products include w. A plane as one vector is (n.x, n.y, n.z, d)
// with the signed distance n·p + d. Tests write their outputs only when they return
// true unless a routine says otherwise; nothing allocates or keeps state.

#include "system/math/matrix44.h"
#include "system/math/vector4.h"

#include <cstdint>

namespace Math {

// The capacity of each working buffer of the multi-plane clippers, and so of their
// output: a caller's output array must hold this many vertices.
inline constexpr uint32_t kClipBufferVertices = 32;

// Planes and lines.

// out = the crossing of segment a-b with the plane, for 0 <= h <= 1; false when the
// segment is parallel to the plane (also when it lies in it).
bool IntersectSegmentPlane(zefVector4* out, const zefVector4& a, const zefVector4& b, const zefVector4& planePoint,
                           const zefVector4& normal);
// The whole line, either direction; false within 0.0005 of parallel (cosine).
bool IntersectLinePlane(const zefVector4& origin, const zefVector4& direction, const zefVector4& planePoint,
                        const zefVector4& normal, zefVector4* out);
// The part of a-b on the side the normal points to: from out to keep.
bool ClipSegmentToPlane(const zefVector4& a, const zefVector4& b, const zefVector4& planePoint,
                        const zefVector4& normal, zefVector4* out, zefVector4* keep);
// Points and line parameters of closest approach of the lines a0-a1 and b0-b1.
bool ClosestPointsOfLines(const zefVector4& a0, const zefVector4& a1, const zefVector4& b0, const zefVector4& b1,
                          zefVector4* pa, zefVector4* pb, float* sa, float* sb);
// p0 + s·d0 = p1 + t·d1; false for parallel lines or lines missing by more than 0.01.
bool IntersectLines(const zefVector4& p0, const zefVector4& d0, const zefVector4& p1, const zefVector4& d1, float* s,
                    float* t);
// The segments' lines through IntersectLines. s and t are written whenever the lines
// meet, also outside 0..1 (callers rely on that); point may be null.
bool IntersectSegments(const zefVector4& a0, const zefVector4& a1, const zefVector4& b0, const zefVector4& b1,
                       zefVector4* point, float* s, float* t);
float DistanceOfLines(const zefVector4& p0, const zefVector4& d0, const zefVector4& p1, const zefVector4& d1);
// frame rows: 0 the normal, 1 the u axis, 2 the v axis, 3 the corner.
bool IntersectSegmentRectangle(const zefVector4& a, const zefVector4& b, const zefMatrix44& frame, float lengthU,
                               float lengthV);

// Spheres, capsules and cylinders.

bool SphereIntersectsSegment(const zefVector4& center, const zefVector4& a, const zefVector4& b, float radius);
// p and q bound the part of a-b inside the sphere.
bool IntersectSegmentSphere(const zefVector4& a, const zefVector4& b, const zefVector4& center, float radius,
                            zefVector4* p, zefVector4* q);
bool SegmentsWithinDistance(const zefVector4& p0, const zefVector4& p1, const zefVector4& q0, const zefVector4& q1,
                            float d);
// out = the position of the second capsule's closest point pushed just clear of the first.
bool SeparateCapsules(const zefVector4& p0, const zefVector4& p1, float r1, const zefVector4& q0,
                      const zefVector4& q1, float r2, zefVector4* out, zefVector4* normal);
// out = the push that moves the sphere clear of the swept sphere a-b.
bool PushSphereFromSegment(const zefVector4& center, float r1, const zefVector4& a, const zefVector4& b, float r2,
                           zefVector4* out);
// Unit direction and unit axis; the caps are not tested. Null outputs are skipped.
bool IntersectRayCylinder(const zefVector4& origin, const zefVector4& direction, const zefVector4& base,
                          const zefVector4& axis, float radius, float height, float* t, zefVector4* point, float* h);
// Line parameters (units of the direction as passed) of up to two hits; returns their number.
int32_t IntersectLineCapsule(const zefVector4& origin, const zefVector4& direction, const zefVector4& base,
                             const zefVector4& axisVector, float radius, float hits[2]);
// The hits with 0 <= t <= 1 as points origin + t·direction; points holds two.
int32_t IntersectSegmentCapsule(const zefVector4& origin, const zefVector4& direction, const zefVector4& base,
                                const zefVector4& axisVector, float radius, zefVector4* points);
// mask: lane mask (all ones where set) choosing the axes measured.
float DistanceSquaredToSphere(const zefVector4& p, const zefVector4& center, float radius, const zefVector4& mask);

// Boxes.

bool IntersectRayBox(const zefVector4& origin, const zefVector4& direction, const zefVector4& min,
                     const zefVector4& max, zefVector4* hit);
bool IntersectSegmentBox(const zefVector4& a, const zefVector4& b, const zefVector4& min, const zefVector4& max,
                         zefVector4* hitA, zefVector4* hitB);
// A singular frame gives false.
bool IntersectRayOrientedBox(const zefVector4& origin, const zefVector4& direction, const zefMatrix44& frame,
                             const zefVector4& min, const zefVector4& max, zefVector4* hit);
bool IntersectSegmentOrientedBox(const zefVector4& a, const zefVector4& b, const zefMatrix44& frame,
                                 const zefVector4& min, const zefVector4& max, zefVector4* hitA, zefVector4* hitB);
bool SegmentIntersectsOrientedBox(const zefVector4& a, const zefVector4& b, const zefMatrix44& frame,
                                  const zefVector4& min, const zefVector4& max);
// Touching (distance exactly the radius) is false.
bool SphereIntersectsOrientedBox(const zefVector4& center, float radius, const zefMatrix44& frame,
                                 const zefVector4& min, const zefVector4& max);
float DistanceSquaredToBox(const zefVector4& p, const zefVector4& min, const zefVector4& max, const zefVector4& mask);
// frame must be rigid.
float DistanceSquaredToOrientedBox(const zefVector4& p, const zefMatrix44& frame, const zefVector4& min,
                                   const zefVector4& max, const zefVector4& mask);
// Touching boxes do not intersect.
bool BoxIntersectsOrientedBox(const zefVector4& min, const zefVector4& max, const zefMatrix44& frame,
                              const zefVector4& bmin, const zefVector4& bmax);
bool OrientedBoxesIntersect(const zefMatrix44& frameA, const zefVector4& minA, const zefVector4& maxA,
                            const zefMatrix44& frameB, const zefVector4& minB, const zefVector4& maxB);
// End points in either order; the x lane orders them and the whole vectors are taken.
bool OverlapIntervals(const zefVector4& a0, const zefVector4& a1, const zefVector4& b0, const zefVector4& b1,
                      zefVector4* lo, zefVector4* hi);

// Circles, triangles and polygons.

bool CircleIntersectsSegment2D(float ax, float ay, float bx, float by, float cx, float cy, float r);
bool IntersectTrianglePlane(const zefVector4& normal, const zefVector4& planePoint, const zefVector4& A,
                            const zefVector4& B, const zefVector4& C, zefVector4* p, zefVector4* q);
// p lies on the edge from the lone vertex to the next vertex of A, B, C (cyclically), q
// on the edge from it to the other one.
bool TriangleCrossingPoints(const zefVector4& A, const zefVector4& B, const zefVector4& C, float dA, float dB,
                            float dC, zefVector4* p, zefVector4* q);
// rect rows: 0 the unit normal, 1 and 2 the unit edge axes u and v, 3 the corner.
bool IntersectTriangleRectangle(const zefMatrix44& rect, const zefVector4& extentU, const zefVector4& extentV,
                                const zefVector4& A, const zefVector4& B, const zefVector4& C, zefVector4* p,
                                zefVector4* q);
bool IntersectTriangleRectangleWithDistances(const zefMatrix44& rect, const zefVector4& extentU,
                                             const zefVector4& extentV, const zefVector4& A, const zefVector4& B,
                                             const zefVector4& C, float dA, float dB, float dC, zefVector4* p,
                                             zefVector4* q);
float DistanceSquaredPointTriangle(const zefVector4& p, const zefVector4& A, const zefVector4& B,
                                   const zefVector4& C, zefVector4* closest);
// s (on p0-p1) and t (on q0-q1) are written when not null.
float SegmentDistanceSquared(const zefVector4& p0, const zefVector4& p1, const zefVector4& q0, const zefVector4& q1,
                             float* s, float* t);
// Keeps the side n·v + d < 0. out must hold 2·count vertices (count + 1 for a convex
// polygon). Returns the output count; 0 for fewer than three vertices.
uint32_t ClipPolygonByPlane(const zefVector4& plane, const zefVector4* vertices, uint32_t count, zefVector4* out);
// out must hold kClipBufferVertices vertices. 0 when nothing is left, and also when the
// input or any step would not fit the working buffers. No planes: the input is copied.
uint32_t ClipPolygonByPlanes(const zefVector4* planes, uint32_t planeCount, const zefVector4* vertices,
                             uint32_t count, zefVector4* out);
uint32_t ClipPolygonByBox(const zefVector4& min, const zefVector4& max, const zefVector4* vertices, uint32_t count,
                          zefVector4* out);

} // namespace Math
