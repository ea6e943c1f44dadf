#pragma once
// A convex polygon in the plane, points in hull order (clockwise with y up,
// starting at the lowest of the leftmost points), with nearest-feature and
// tangent queries for avoidance contacts and obstacle outlines.

#include "kestle/containers/smallarray.h"
#include "system/math/vector2.h"

class PlanarPolygon {
public:
    // Where a point lies against a segment a->b.
    enum SegmentClass : uint8_t { kBefore = 0, kBeyond = 1, kLeft = 2, kRight = 3 };
    static SegmentClass Classify(const zefVector2& p, const zefVector2& a, const zefVector2& b);

    struct Feature {
        uint8_t isVertex = 0;            // 1: first is a vertex; 0: (first, second) is an edge
        const zefVector2* first = nullptr;
        const zefVector2* second = nullptr;
    };

    // Monotone chain over the given points (the pointer array is sorted in place).
    void BuildHull(SmallArray<const zefVector2*>& points);
    bool FindNearestFeature(const zefVector2& p, Feature* out) const;
    bool FindTangents(const zefVector2& p, const zefVector2** first, const zefVector2** second) const;

    uint32_t GetCount() const { return m_points.GetSize(); }
    const zefVector2& operator[](uint32_t i) const { return m_points.GetData()[i]; }

private:
    InlineSmallArray<zefVector2, 2> m_points;
};
