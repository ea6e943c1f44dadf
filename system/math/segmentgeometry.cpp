#include "system/math/segmentgeometry.h"

#include "system/math/intersection.h"
#include "system/math/pointonsegment2d.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace SegmentGeometry {

namespace {

using V = zefVector4;

constexpr float kDegenerate = 0.0005f;
constexpr float kSharedEnd = 1e-5f;      // squared distance of shared end points
constexpr float kParallelCos = 0.9999f;
constexpr float kSnap = 0.001f;          // snapping distance, in world units

V Flat(const V& p) { return V::Set(p.x, p.y, 0.0f, 0.0f); }

float SquaredDistance2D(const V& a, const V& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

// Snaps a parameter onto 0 or 1 when within eps, or onto the end point (0 for s < 0,
// 1 for s > 1) that lies within the snapping distance of the other segment.
float Snap(float s, float eps, const V& end0, const V& end1, const V other[2]) {
    if (std::fabs(s) < eps)
        return 0.0f;
    if (std::fabs(1.0f - s) < eps)
        return 1.0f;
    if (s < 0.0f && ClosestPointOnSegment(other, end0, nullptr) < kSnap)
        return 0.0f;
    if (s > 1.0f && ClosestPointOnSegment(other, end1, nullptr) < kSnap)
        return 1.0f;
    return s;
}

float SnapEnds(float s, float eps) {
    if (s == -1.0f || std::fabs(s) < eps)
        return 0.0f;
    if (std::fabs(1.0f - s) < eps)
        return 1.0f;
    return s;
}

} // namespace

PolygonBuffer::PolygonBuffer() { SetStorage(m_inPlace, 0, kInPlaceVertices, false, true); }

float ClosestPointOnSegment(const V segment[2], const V& point, V* out) {
    const V& a = segment[0];
    const V& b = segment[1];
    const V ab = V::Sub(b, a);
    const float len = ab.Length();
    V c = a;
    if (std::fabs(len) > kDegenerate) {
        const V u = V::DivScalar(ab, len);
        const float s = V::Dot(u, V::Sub(point, a));
        if (s > len)
            c = b;
        else if (s >= 0.0f)
            c = V::Add(a, V::GetScaled(u, s));
    }
    if (out != nullptr)
        *out = c;
    return V::Sub(point, c).Length();
}

float ProjectOnSegment(const V segment[2], V* point, uint8_t xyOnly, uint8_t flat2D) {
    const V& a = segment[0];
    const V& b = segment[1];
    const V e = V::Sub(b, a), f = V::Sub(*point, a);
    const V em = flat2D ? V::ZeroZ(e) : e;
    const V fm = flat2D ? V::ZeroZ(f) : f;
    const float m = em.Length();
    if (std::fabs(m) <= kDegenerate) {
        *point = a;
        return 0.0f;
    }
    const float t = V::Dot(V::DivScalar(em, m), fm);
    V c;
    if (t < 0.0f)
        c = a;
    else if (t > m)
        c = b;
    else
        c = V::Add(a, V::GetScaled(V::DivScalar(e, e.Length()), t));
    if (xyOnly) {
        point->x = c.x;
        point->y = c.y;
    } else {
        *point = c;
    }
    return t / m;
}

float SegmentDistance(const V a[2], const V b[2], V outPair[2]) {
    V closest;
    float best = ClosestPointOnSegment(a, b[0], &closest);
    V onA = closest, onB = b[0];
    const float d1 = ClosestPointOnSegment(a, b[1], &closest);
    if (d1 < best) {
        best = d1;
        onA = closest;
        onB = b[1];
    }
    for (int i = 0; i < 2; ++i) {
        const float d = ClosestPointOnSegment(b, a[i], &closest);
        if (d < best) {
            best = d;
            onA = a[i];
            onB = closest;
        }
    }
    if (outPair != nullptr) {
        outPair[0] = onA;
        outPair[1] = onB;
    }
    return best;
}

bool IntersectSegments2D(const V& a0, const V& a1, const V& b0, const V& b1, float* sA, float* sB) {
    const struct { const V& p; const V& q; float s, t; } shared[4] = {
        {b0, a0, 0.0f, 0.0f}, {b1, a1, 1.0f, 1.0f}, {b0, a1, 1.0f, 0.0f}, {b1, a0, 0.0f, 1.0f}};
    for (const auto& c : shared) {
        if (SquaredDistance2D(c.p, c.q) < kSharedEnd) {
            *sA = c.s;
            *sB = c.t;
            return true;
        }
    }
    const V fa0 = Flat(a0), fa1 = Flat(a1), fb0 = Flat(b0), fb1 = Flat(b1);
    const V da = V::Sub(fa1, fa0), db = V::Sub(fb1, fb0);
    const float lenA = da.Length(), lenB = db.Length();
    const V uA = lenA != 0.0f ? V::DivScalar(da, lenA) : da;
    const V uB = lenB != 0.0f ? V::DivScalar(db, lenB) : db;
    const float inf = std::numeric_limits<float>::infinity();
    const float epsA = lenA != 0.0f ? kSnap / lenA : inf;
    const float epsB = lenB != 0.0f ? kSnap / lenB : inf;
    *sA = -1.0f;
    *sB = -1.0f;
    if (std::fabs(V::Dot(uA, uB)) >= kParallelCos) {
        bool found = PointOnSegment2D(b0, a0.x, a0.y, a1.x, a1.y, sA) != 0;
        if (!found)
            found = PointOnSegment2D(b1, a0.x, a0.y, a1.x, a1.y, sA) != 0;
        bool foundB = PointOnSegment2D(a0, b0.x, b0.y, b1.x, b1.y, sB) != 0;
        if (!foundB)
            foundB = PointOnSegment2D(a1, b0.x, b0.y, b1.x, b1.y, sB) != 0;
        if (!found && !foundB)
            return false;
        *sA = SnapEnds(*sA, epsA);
        *sB = SnapEnds(*sB, epsB);
        return true;
    }
    Math::IntersectSegments(fa0, fa1, fb0, fb1, nullptr, sA, sB);
    const V segA[2] = {fa0, fa1}, segB[2] = {fb0, fb1};
    *sB = Snap(*sB, epsB, fb0, fb1, segA);
    *sA = Snap(*sA, epsA, fa0, fa1, segB);
    return *sB >= 0.0f && *sB <= 1.0f && *sA >= 0.0f && *sA <= 1.0f;
}

int DumpPolygonLines(const BigArray<zefVector4>& polygon, const char* fileName, const char* header) {
    const uint32_t count = polygon.GetSize();
    if (count == 0)
        return EOF;
    std::FILE* file = std::fopen(fileName, "a");
    if (file == nullptr)
        return EOF;
    std::fprintf(file, "%s\n", header);
    auto line = [file](const V& p, const V& q) {
        std::fprintf(file, "line %f,%f,%f %f,%f,%f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                     static_cast<double>(p.z), static_cast<double>(q.x), static_cast<double>(q.y),
                     static_cast<double>(q.z));
    };
    for (uint32_t i = 0; i + 1 < count; ++i)
        line(polygon[i], polygon[i + 1]);
    line(polygon[count - 1], polygon[0]);
    return std::fclose(file);
}

} // namespace SegmentGeometry
