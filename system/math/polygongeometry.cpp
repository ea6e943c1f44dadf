#include "system/math/polygongeometry.h"

#include "system/math/segmentgeometry.h"

#include <cmath>

namespace SegmentGeometry {

namespace {

using V = zefVector4;

V Flattened(const V& p) { return V::Set(p.x, p.y, 0.0f, 0.0f); }
uint32_t Next(uint32_t i, uint32_t n) { return i + 1 == n ? 0 : i + 1; }
uint32_t Prev(uint32_t i, uint32_t n) { return i == 0 ? n - 1 : i - 1; }

constexpr float kStraightCos = 0.999f;

} // namespace

float PointParameterByDominantAxis(const V segment[2], const V& p, uint8_t flat2D, uint8_t clamp, V* out) {
    const V e = V::Sub(segment[1], segment[0]);
    const int axes = flat2D ? 2 : 3;
    int axis = 0;
    for (int i = 1; i < axes; ++i)
        if (std::fabs(e.GetComponent(i)) > std::fabs(e.GetComponent(axis)))
            axis = i;
    const float extent = e.GetComponent(axis);
    float t = extent != 0.0f ? (p.GetComponent(axis) - segment[0].GetComponent(axis)) / extent : 0.0f;
    const float length = (flat2D ? V::ZeroZ(e) : e).Length();
    if (t > 1.0f && length > 0.0f && t - 1.0f < 0.01f / length)
        t = 1.0f;
    if (clamp)
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    if (out != nullptr)
        *out = V::Add(segment[0], V::GetScaled(e, t));
    return t;
}

bool ProjectsOntoSegment(const V segment[2], const V& p) {
    const V e = Flattened(V::Sub(segment[1], segment[0]));
    const bool startSide = V::Dot(e, Flattened(V::Sub(segment[0], p))) >= 0.0f;
    const bool endSide = V::Dot(e, Flattened(V::Sub(segment[1], p))) >= 0.0f;
    return startSide != endSide;
}

int32_t FindNearestVertex(const Polygon& polygon, const V& p, float bound, uint8_t flat2D) {
    int32_t best = -1;
    float bestD = bound;
    for (uint32_t i = 0; i < polygon.GetSize(); ++i) {
        V d = V::Sub(polygon[i], p);
        if (flat2D)
            d = Flattened(d);
        const float d2 = d.LengthSquared();
        if (d2 < bestD) {
            bestD = d2;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

V TriangleNormal(const V& a, const V& b, const V& c) {
    V n = V::Cross3(V::Sub(b, a), V::Sub(c, a));
    n.w = 0.0f;
    if (n.LengthSquared() < 1e-8f)
        n.Scale(1e6f);
    if (n.LengthSquared() == 0.0f)
        return V::Set(0.0f, 0.0f, 1.0f, 0.0f);
    return n.GetNormalized();
}

bool PolygonHasTurn(const Polygon& polygon, float minSize, int32_t zeroAxis) {
    const uint32_t n = polygon.GetSize();
    if (n < 3)
        return false;
    float minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
    for (uint32_t i = 1; i < n; ++i) {
        minX = std::fmin(minX, polygon[i].x);
        maxX = std::fmax(maxX, polygon[i].x);
        minY = std::fmin(minY, polygon[i].y);
        maxY = std::fmax(maxY, polygon[i].y);
    }
    if (maxX - minX < minSize || maxY - minY < minSize)
        return false;
    auto direction = [&](uint32_t i) {
        V d = V::Sub(polygon[Next(i, n)], polygon[i]);
        if (zeroAxis >= 0 && zeroAxis < 3)
            *d.ComponentAddress(zeroAxis) = 0.0f;
        return d.GetNormalized();
    };
    for (uint32_t i = 0; i < n; ++i)
        if (std::fabs(V::Dot(direction(i), direction(Next(i, n)))) < kStraightCos)
            return true;
    return false;
}

bool ContainsValue(const uint32_t* values, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] == value)
            return true;
    return false;
}

float PerimeterBetween(const Polygon& polygon, uint32_t i, uint32_t j) {
    const uint32_t n = polygon.GetSize();
    if (n == 0 || i >= n || j >= n)
        return 0.0f;
    float length = 0.0f;
    for (uint32_t k = i; k != j; k = Next(k, n))
        length += V::Sub(polygon[Next(k, n)], polygon[k]).Length();
    return length;
}

int32_t FindNearestEdge(const Polygon& polygon, const V& p, V* closest, uint8_t skipSteep) {
    const uint32_t n = polygon.GetSize();
    int32_t best = -1;
    float bestD = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const V edge[2] = {polygon[i], polygon[Next(i, n)]};
        if (skipSteep && V::Sub(edge[1], edge[0]).GetNormalized().z > 0.70710677f)
            continue;
        V c;
        const float d = ClosestPointOnSegment(edge, p, &c);
        if (best < 0 || d < bestD) {
            best = static_cast<int32_t>(i);
            bestD = d;
            if (closest != nullptr)
                *closest = c;
        }
    }
    return best;
}

int32_t PolygonOrientation(const Polygon& polygon, int32_t axis) {
    const uint32_t n = polygon.GetSize();
    if (n < 3 || axis < 0 || axis > 2)
        return 0;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    uint32_t k = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const float pu = polygon[i].GetComponent(u), ku = polygon[k].GetComponent(u);
        if (pu < ku || (pu == ku && polygon[i].GetComponent(v) < polygon[k].GetComponent(v)))
            k = i;
    }
    const V& a = polygon[Prev(k, n)];
    const V& b = polygon[k];
    const V& c = polygon[Next(k, n)];
    const V e1 = V::Set(b.GetComponent(u) - a.GetComponent(u), b.GetComponent(v) - a.GetComponent(v), 0, 0);
    const V e2 = V::Set(c.GetComponent(u) - b.GetComponent(u), c.GetComponent(v) - b.GetComponent(v), 0, 0);
    if (std::fabs(V::Dot(e1.GetNormalized(), e2.GetNormalized())) >= kStraightCos)
        return 0;
    return e1.x * e2.y - e1.y * e2.x > 0.0f ? 1 : -1;
}

bool PointInEdgeFrame(const V segment[2], const V& p, float* along, float* across) {
    const V d = Flattened(V::Sub(segment[1], segment[0]));
    const float len = d.Length();
    if (len == 0.0f)
        return false;
    const V u = V::DivScalar(d, len);
    const V w = Flattened(V::Sub(p, segment[0]));
    *along = V::Dot(w, u);
    *across = w.x * u.y - w.y * u.x;
    return true;
}

int32_t SegmentTriangleIntersection(const V& a, const V& b, const V triangle[3], V out[2]) {
    const V n = TriangleNormal(triangle[0], triangle[1], triangle[2]);
    const float da = V::Dot(n, V::Sub(a, triangle[0])), db = V::Dot(n, V::Sub(b, triangle[0]));
    constexpr float kPlane = 0.001f;
    if (std::fabs(da) > kPlane || std::fabs(db) > kPlane) {
        if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f))
            return 0;
        const V p = V::Add(a, V::GetScaled(V::Sub(b, a), da / (da - db)));
        // Inside when on the inner side of all three edges.
        for (int i = 0; i < 3; ++i) {
            const V& e0 = triangle[i];
            const V& e1 = triangle[(i + 1) % 3];
            if (V::Dot(V::Cross3(V::Sub(e1, e0), V::Sub(p, e0)), n) < -1e-6f)
                return 0;
        }
        out[0] = p;
        return 1;
    }
    // In the triangle's plane: the segment against the edges, seen along the dominant axis.
    int drop = 2;
    if (std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z))
        drop = 0;
    else if (std::fabs(n.y) >= std::fabs(n.z))
        drop = 1;
    const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    auto project = [&](const V& q) { return V::Set(q.GetComponent(u), q.GetComponent(v), 0.0f, 0.0f); };
    int32_t count = 0;
    for (int i = 0; i < 3 && count < 2; ++i) {
        float sA = 0.0f, sB = 0.0f;
        if (!IntersectSegments2D(project(a), project(b), project(triangle[i]), project(triangle[(i + 1) % 3]), &sA,
                                 &sB))
            continue;
        const V p = V::Add(a, V::GetScaled(V::Sub(b, a), sA));
        if (count == 1 && V::Sub(p, out[0]).Length() <= 0.0001f)
            continue;
        out[count++] = p;
    }
    return count;
}

int32_t TriangleTriangleIntersection(const V first[3], const V second[3], V out[2]) {
    int32_t count = 0;
    auto edges = [&](const V* t, const V* other) {
        for (int i = 0; i < 3 && count < 2; ++i) {
            V found[2];
            const int32_t k = SegmentTriangleIntersection(t[i], t[(i + 1) % 3], other, found);
            for (int32_t j = 0; j < k && count < 2; ++j) {
                bool fresh = true;
                for (int32_t m = 0; m < count; ++m)
                    if (V::Sub(found[j], out[m]).Length() <= 1e-5f)
                        fresh = false;
                if (fresh)
                    out[count++] = found[j];
            }
        }
    };
    edges(first, second);
    edges(second, first);
    return count;
}

int32_t ClassifyPointInPolygon(const Polygon& polygon, const V& p, float tolerance) {
    const uint32_t n = polygon.GetSize();
    if (n < 3)
        return -1;
    const V q = Flattened(p);
    int32_t edge = -1;
    float bestD = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const V seg[2] = {Flattened(polygon[i]), Flattened(polygon[Next(i, n)])};
        const float d = ClosestPointOnSegment(seg, q, nullptr);
        if (edge < 0 || d < bestD) {
            edge = static_cast<int32_t>(i);
            bestD = d;
        }
    }
    if (bestD <= tolerance)
        return 0;
    // Inside lies to the left of each edge of a counter-clockwise outline.
    float winding = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        winding += polygon[i].x * polygon[Next(i, n)].y - polygon[Next(i, n)].x * polygon[i].y;
    const float inner = winding >= 0.0f ? -1.0f : 1.0f; // the sign of `across` on the inner side
    const uint32_t i = static_cast<uint32_t>(edge);
    const V seg[2] = {polygon[i], polygon[Next(i, n)]};
    float along = 0.0f, across = 0.0f;
    if (!PointInEdgeFrame(seg, p, &along, &across))
        return -1;
    const float len = Flattened(V::Sub(seg[1], seg[0])).Length();
    const float t = along / len;
    if (t > 0.05f && t < 0.95f)
        return across * inner > 0.0f ? 1 : -1;
    // Near a vertex: inside a convex corner needs both edges' inner sides, a reflex one either.
    const uint32_t k = t <= 0.05f ? i : Next(i, n);
    const V before[2] = {polygon[Prev(k, n)], polygon[k]};
    const V after[2] = {polygon[k], polygon[Next(k, n)]};
    float a1 = 0.0f, c1 = 0.0f, a2 = 0.0f, c2 = 0.0f;
    PointInEdgeFrame(before, p, &a1, &c1);
    PointInEdgeFrame(after, p, &a2, &c2);
    const V e1 = Flattened(V::Sub(before[1], before[0])), e2 = Flattened(V::Sub(after[1], after[0]));
    const float turn = e1.x * e2.y - e1.y * e2.x;
    const bool convex = turn * -inner > 0.0f;
    const bool in1 = c1 * inner > 0.0f, in2 = c2 * inner > 0.0f;
    return (convex ? (in1 && in2) : (in1 || in2)) ? 1 : -1;
}

void ReversePolygon(Polygon* polygon) {
    const uint32_t n = polygon->GetSize();
    for (uint32_t i = 0; i < n / 2; ++i) {
        const V t = (*polygon)[i];
        (*polygon)[i] = (*polygon)[n - 1 - i];
        (*polygon)[n - 1 - i] = t;
    }
}

namespace {

// Keeps vertex i when keep(previous kept vertex, vertex i) holds; the first always stays.
template <typename Keep>
void Filter(Polygon* polygon, Keep keep) {
    const uint32_t n = polygon->GetSize();
    if (n == 0)
        return;
    uint32_t kept = 1;
    for (uint32_t i = 1; i < n; ++i)
        if (keep((*polygon)[kept - 1], (*polygon)[i]))
            (*polygon)[kept++] = (*polygon)[i];
    // The closing edge: the last kept vertex against the first.
    if (kept > 1 && !keep((*polygon)[kept - 1], (*polygon)[0]))
        --kept;
    polygon->ForceSize(kept);
}

} // namespace

void RemoveCoincidentVertices(Polygon* polygon) {
    Filter(polygon, [](const V& a, const V& b) { return V::Sub(b, a).LengthSquared() >= 1e-6f; });
}

void RemoveCloseVertices(Polygon* polygon, float distance) {
    Filter(polygon, [distance](const V& a, const V& b) { return V::Sub(b, a).Length() >= distance; });
}

void RemoveNearlyStraightVertices(Polygon* polygon) {
    bool removed = true;
    while (removed && polygon->GetSize() > 3) {
        removed = false;
        const uint32_t n = polygon->GetSize();
        for (uint32_t i = 0; i < n; ++i) {
            const V line[2] = {(*polygon)[Prev(i, n)], (*polygon)[Next(i, n)]};
            if (ClosestPointOnSegment(line, (*polygon)[i], nullptr) < 0.1f) {
                polygon->RemoveAt(i);
                removed = true;
                break;
            }
        }
    }
}

void MakeWindingConsistent(Polygon* polygon, bool counterClockwise) {
    const int32_t o = PolygonOrientation(*polygon, 2);
    if ((o == 1 && !counterClockwise) || (o == -1 && counterClockwise))
        ReversePolygon(polygon);
}

bool PolygonsCross(const Polygon& a, const Polygon& b) {
    const uint32_t na = a.GetSize(), nb = b.GetSize();
    for (uint32_t i = 0; i < na; ++i)
        for (uint32_t j = 0; j < nb; ++j) {
            float sA = 0.0f, sB = 0.0f;
            if (IntersectSegments2D(a[i], a[Next(i, na)], b[j], b[Next(j, nb)], &sA, &sB))
                return true;
        }
    return false;
}

bool PolygonInsidePolygon(const Polygon& inner, const Polygon& outer) {
    for (uint32_t i = 0; i < inner.GetSize(); ++i)
        if (ClassifyPointInPolygon(outer, inner[i], 1e-5f) < 0)
            return false;
    return inner.GetSize() > 0;
}

int32_t NearestEdgeCrossing(const Polygon& polygon, const V segment[2], float* s) {
    const uint32_t n = polygon.GetSize();
    int32_t best = -1;
    float bestS = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        float sA = 0.0f, sB = 0.0f;
        if (IntersectSegments2D(segment[0], segment[1], polygon[i], polygon[Next(i, n)], &sA, &sB) &&
            (best < 0 || sA < bestS)) {
            best = static_cast<int32_t>(i);
            bestS = sA;
        }
    }
    if (best >= 0)
        *s = bestS;
    return best;
}

namespace {

constexpr float kSharedVertex = 1e-4f;
constexpr float kPresentVertex = 1e-7f; // squared distance

int32_t FindVertex(const Polygon& polygon, const V& p, float tolerance) {
    for (uint32_t i = 0; i < polygon.GetSize(); ++i)
        if (V::Sub(polygon[i], p).Length() <= tolerance)
            return static_cast<int32_t>(i);
    return -1;
}

bool HasVertexNear(const Polygon& polygon, const V& p) {
    for (uint32_t i = 0; i < polygon.GetSize(); ++i)
        if (V::Sub(polygon[i], p).LengthSquared() < kPresentVertex)
            return true;
    return false;
}

// Inserts p before position `at` (0..size).
bool InsertAt(Polygon* polygon, uint32_t at, const V& p) {
    const uint32_t n = polygon->GetSize();
    if (polygon->PushBack(p) == n)
        return false;
    for (uint32_t i = n; i > at; --i)
        (*polygon)[i] = (*polygon)[i - 1];
    (*polygon)[at] = p;
    return true;
}

} // namespace

uint32_t InsertSharedEdgeMidpoints(Polygon* a, Polygon* b) {
    uint32_t split = 0;
    for (uint32_t i = 0; i < a->GetSize(); ++i) {
        const uint32_t na = a->GetSize(), nb = b->GetSize();
        const uint32_t i1 = Next(i, na);
        const int32_t j = FindVertex(*b, (*a)[i], kSharedVertex);
        const int32_t k = FindVertex(*b, (*a)[i1], kSharedVertex);
        if (j < 0 || k < 0 || j == k)
            continue;
        const uint32_t uj = static_cast<uint32_t>(j), uk = static_cast<uint32_t>(k);
        if (Next(uj, nb) != uk && Next(uk, nb) != uj)
            continue; // both vertices shared, but not as an edge of b
        const V mid = V::GetScaled(V::Add((*a)[i], (*a)[i1]), 0.5f);
        if (HasVertexNear(*a, mid) || HasVertexNear(*b, mid))
            continue;
        // In b the midpoint goes between the pair, after whichever comes first in its order.
        const uint32_t first = Next(uj, nb) == uk ? uj : uk;
        if (!InsertAt(b, first + 1, mid))
            continue;
        if (!InsertAt(a, i + 1, mid)) {
            b->RemoveAt(first + 1);
            continue;
        }
        ++split;
        ++i; // the new vertex's edge is the same shared edge
    }
    return split;
}

bool FindInteriorPoint(const Polygon& polygon, V* out) {
    const uint32_t n = polygon.GetSize();
    for (uint32_t k = 0; k < n; ++k) {
        const V e1 = Flattened(V::Sub(polygon[k], polygon[Prev(k, n)])).GetNormalized();
        const V e2 = Flattened(V::Sub(polygon[Next(k, n)], polygon[k])).GetNormalized();
        if (!(std::fabs(V::Dot(e1, e2)) < kStraightCos))
            continue;
        // Along the corner's bisector, both ways.
        V bisector = V::Sub(e2, e1);
        if (bisector.LengthSquared() == 0.0f)
            continue;
        bisector.Normalize();
        for (float sign : {1.0f, -1.0f}) {
            const V candidate = V::Add(polygon[k], V::GetScaled(bisector, 0.01f * sign));
            if (ClassifyPointInPolygon(polygon, candidate, 0.0f) == 1) {
                *out = candidate;
                return true;
            }
        }
    }
    return false;
}

} // namespace SegmentGeometry
