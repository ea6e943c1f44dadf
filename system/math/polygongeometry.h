#pragma once
// Polygon and triangle routines of the ground-plane geometry: parameters along
// segments, nearest vertices and edges, orientation, point classification, triangle
// crossings and clean-up of polygon outlines. Polygons are closed implicitly.

#include "system/math/vector4.h"

#include "kestle/containers/bigarray.h"

#include <cstdint>

namespace SegmentGeometry {

using Polygon = BigArray<zefVector4>;

// The parameter of p along the segment, measured on the axis (x, y, or z unless flat2D)
// along which the segment extends most; just beyond the end by less than 0.01 / length
// it snaps to 1; with clamp it is kept in 0..1. out (may be null) gets the point there.
float PointParameterByDominantAxis(const zefVector4 segment[2], const zefVector4& p, uint8_t flat2D, uint8_t clamp,
                                   zefVector4* out);
// Whether p's projection in x, y falls past the segment's start and not past its end.
bool ProjectsOntoSegment(const zefVector4 segment[2], const zefVector4& p);
// The nearest vertex whose squared distance (x, y only with flat2D) is below bound; -1
// when none.
int32_t FindNearestVertex(const Polygon& polygon, const zefVector4& p, float bound, uint8_t flat2D);
// The unit normal of a, b, c; a tiny cross product is scaled by 1e6 first, and a
// degenerate triangle gives (0, 0, 1, 0).
zefVector4 TriangleNormal(const zefVector4& a, const zefVector4& b, const zefVector4& c);
// Whether two consecutive edge directions differ (|cos| below 0.999); false for fewer
// than three vertices or an outline smaller than minSize in x or y. zeroAxis 0-2 drops
// that coordinate from the directions, -1 keeps all.
bool PolygonHasTurn(const Polygon& polygon, float minSize, int32_t zeroAxis);
bool ContainsValue(const uint32_t* values, uint32_t count, uint32_t value);
// The length along the outline from vertex i forward to vertex j; 0 when i = j.
float PerimeterBetween(const Polygon& polygon, uint32_t i, uint32_t j);
// Edge i joins vertex i to i + 1. skipSteep leaves out edges whose unit direction has
// z above 0.70710677. -1 when no edge counts.
int32_t FindNearestEdge(const Polygon& polygon, const zefVector4& p, zefVector4* closest, uint8_t skipSteep);
// Winding in the plane normal to the axis (0, 1 or 2): 1 counter-clockwise, -1
// clockwise, 0 when the turn at the extreme vertex is too straight to tell.
int32_t PolygonOrientation(const Polygon& polygon, int32_t axis);
// p's coordinates in x, y along the segment from its start and across it (positive to
// the right of the direction). False for a segment of length 0.
bool PointInEdgeFrame(const zefVector4 segment[2], const zefVector4& p, float* along, float* across);
// Up to two points where the segment meets the triangle; returns their number.
int32_t SegmentTriangleIntersection(const zefVector4& a, const zefVector4& b, const zefVector4 triangle[3],
                                    zefVector4 out[2]);
// Up to two points where the edges of each triangle cross the other; returns their number.
int32_t TriangleTriangleIntersection(const zefVector4 first[3], const zefVector4 second[3], zefVector4 out[2]);
// 1 inside, -1 outside, 0 within tolerance of the outline (x, y; either winding).
int32_t ClassifyPointInPolygon(const Polygon& polygon, const zefVector4& p, float tolerance);

// Clean-up and relations. Editing routines keep the order of the vertices they keep.
void ReversePolygon(Polygon* polygon);
// Drops each vertex within 1e-6 (squared distance) of the vertex kept before it.
void RemoveCoincidentVertices(Polygon* polygon);
// Drops each vertex closer than distance to the vertex kept before it.
void RemoveCloseVertices(Polygon* polygon, float distance);
// Drops vertices lying less than 0.1 off the line through their neighbours.
void RemoveNearlyStraightVertices(Polygon* polygon);
// Reverses the polygon when its winding in x, y is not the one asked for.
void MakeWindingConsistent(Polygon* polygon, bool counterClockwise);
// Whether any edge of a crosses an edge of b (x, y).
bool PolygonsCross(const Polygon& a, const Polygon& b);
// Whether every vertex of inner lies inside outer or within 1e-5 of its outline.
bool PolygonInsidePolygon(const Polygon& inner, const Polygon& outer);
// The edge crossed by the segment nearest to its start, with the segment parameter
// there; -1 when none.
int32_t NearestEdgeCrossing(const Polygon& polygon, const zefVector4 segment[2], float* s);
// Where both polygons have an edge between the same two vertices (each within 1e-4 of
// its partner), inserts the edge's midpoint into both outlines unless a vertex already
// lies within 1e-7 (squared) of it. Returns the number of edges split; an edge stays
// unsplit when either polygon's storage cannot grow.
uint32_t InsertSharedEdgeMidpoints(Polygon* a, Polygon* b);
// A point 0.01 inside the outline next to a vertex that turns; false when none is found.
bool FindInteriorPoint(const Polygon& polygon, zefVector4* out);

} // namespace SegmentGeometry
