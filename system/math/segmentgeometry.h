#pragma once
// Segments and polygons in the ground plane, for the navigation mesh and the movement
// checks. A segment is two consecutive points (start, end); a polygon is closed
// implicitly (vertex i joins vertex i + 1, the last joins the first). The 2D routines
// read x and y only. The routines keep no state.

#include "system/math/vector4.h"

#include "kestle/containers/bigarray.h"

#include <cstdint>

namespace SegmentGeometry {

// A polygon's scratch copy: room for 64 vertices in place, an allocated block beyond
// (freed with the buffer). Neither copied nor moved: the in-place room is its own.
class PolygonBuffer : public BigArray<zefVector4> {
public:
    static constexpr uint32_t kInPlaceVertices = 64;
    PolygonBuffer();
    PolygonBuffer(const PolygonBuffer&) = delete;
    PolygonBuffer& operator=(const PolygonBuffer&) = delete;

private:
    alignas(16) unsigned char m_inPlace[kInPlaceVertices * sizeof(zefVector4)];
};

// Distance from the point to the segment (four-lane lengths); a segment no longer than
// 0.0005 counts as its start. out (may be null) receives the closest point.
float ClosestPointOnSegment(const zefVector4 segment[2], const zefVector4& point, zefVector4* out);

// The ratio of the point's projection along the segment, not clamped; the clamped
// closest point is written back into the point (only x and y when xyOnly is set). With
// flat2D the measurements ignore z while the point still moves along the sloped segment.
float ProjectOnSegment(const zefVector4 segment[2], zefVector4* point, uint8_t xyOnly, uint8_t flat2D);

// The smallest end-point-to-segment distance between the two segments (crossing
// segments are not detected); outPair (may be null) receives (point on a, point on b).
float SegmentDistance(const zefVector4 a[2], const zefVector4 b[2], zefVector4 outPair[2]);

// Whether segments a0-a1 and b0-b1 meet in x and y; *sA and *sB are the parameters of
// the meeting point on each, snapped onto an end that lies within 0.001 of it.
bool IntersectSegments2D(const zefVector4& a0, const zefVector4& a1, const zefVector4& b0, const zefVector4& b1,
                         float* sA, float* sB);

// Appends the header and one "line" row per edge (the closing edge last) to the file.
// Returns the result of closing it; -1 (EOF), writing nothing, for an empty polygon or
// a file that cannot be opened.
int DumpPolygonLines(const BigArray<zefVector4>& polygon, const char* fileName, const char* header);

} // namespace SegmentGeometry
