#include "engine/object/planarpolygon.h"

#include <algorithm>
#include <cmath>

namespace {

// Two-point hulls closer than this in x and y collapse to one point.
constexpr float kSamePoint = 0.001f;

float Cross(const zefVector2& a, const zefVector2& b, const zefVector2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

float Dot(const zefVector2& p, const zefVector2& a, const zefVector2& b) {
    return (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
}

// Appends c and drops middle points that do not turn clockwise.
void PushChain(SmallArray<const zefVector2*>& chain, const zefVector2* c) {
    chain.PushBack(c);
    while (chain.GetSize() >= 3) {
        const uint32_t n = chain.GetSize();
        const zefVector2* a = chain.GetData()[n - 3];
        const zefVector2* b = chain.GetData()[n - 2];
        if (Cross(*a, *b, *chain.GetData()[n - 1]) < 0.0f)
            break;
        chain.RemoveAt(n - 2);
    }
}

int Side(const zefVector2& p, const zefVector2& a, const zefVector2& b) { return Cross(a, b, p) > 0.0f ? 1 : -1; }

} // namespace

PlanarPolygon::SegmentClass PlanarPolygon::Classify(const zefVector2& p, const zefVector2& a, const zefVector2& b) {
    if (Dot(p, a, b) < 0.0f)
        return kBefore;
    if (Dot(p, b, a) < 0.0f)
        return kBeyond;
    return Cross(a, b, p) > 0.0f ? kLeft : kRight;
}

void PlanarPolygon::BuildHull(SmallArray<const zefVector2*>& points) {
    m_points.Clear();
    const uint32_t n = points.GetSize();
    if (n == 0)
        return;
    if (n == 1) {
        m_points.PushBack(*points.GetData()[0]);
        return;
    }
    const zefVector2** sorted = points.GetData();
    std::sort(sorted, sorted + n, [](const zefVector2* a, const zefVector2* b) {
        return a->x < b->x || (a->x == b->x && a->y < b->y);
    });
    InlineSmallArray<const zefVector2*, 16> first(true), second(true);
    first.PushBack(sorted[0]);
    first.PushBack(sorted[1]);
    for (uint32_t i = 2; i < n; ++i)
        PushChain(first, sorted[i]);
    second.PushBack(sorted[n - 1]);
    second.PushBack(sorted[n - 2]);
    for (uint32_t i = n - 2; i-- > 0;)
        PushChain(second, sorted[i]);
    if (first.GetSize() == 2 && second.GetSize() == 2 &&
        std::fabs(first.GetData()[0]->x - first.GetData()[1]->x) <= kSamePoint &&
        std::fabs(first.GetData()[0]->y - first.GetData()[1]->y) <= kSamePoint) {
        m_points.PushBack(*first.GetData()[0]);
        return;
    }
    m_points.Reserve(first.GetSize() + second.GetSize() - 2);
    for (uint32_t i = 0; i < first.GetSize(); ++i)
        m_points.PushBack(*first.GetData()[i]);
    for (uint32_t i = 1; i + 1 < second.GetSize(); ++i)
        m_points.PushBack(*second.GetData()[i]);
}

bool PlanarPolygon::FindNearestFeature(const zefVector2& p, Feature* out) const {
    *out = Feature();
    const uint32_t n = m_points.GetSize();
    const zefVector2* pts = m_points.GetData();
    if (n == 0)
        return false;
    if (n == 1) {
        out->isVertex = 1;
        out->first = &pts[0];
        return true;
    }
    if (n == 2) {
        switch (Classify(p, pts[1], pts[0])) {
        case kBefore: out->isVertex = 1; out->first = &pts[1]; break;
        case kBeyond: out->isVertex = 1; out->first = &pts[0]; break;
        case kLeft: out->first = &pts[0]; out->second = &pts[1]; break;
        case kRight: out->first = &pts[1]; out->second = &pts[0]; break;
        }
        return true;
    }
    SegmentClass previous = Classify(p, pts[n - 1], pts[0]);
    for (uint32_t i = 0; i < n; ++i) {
        const zefVector2& a = pts[i];
        const zefVector2& b = pts[(i + 1) % n];
        const SegmentClass c = Classify(p, a, b);
        if (c == kLeft) {
            out->first = &b;
            out->second = &a;
            return true;
        }
        if (previous == kBefore && c == kBeyond) {
            out->isVertex = 1;
            out->first = &a;
            return true;
        }
        previous = c;
    }
    return false;
}

bool PlanarPolygon::FindTangents(const zefVector2& p, const zefVector2** first, const zefVector2** second) const {
    *first = *second = nullptr;
    const uint32_t n = m_points.GetSize();
    const zefVector2* pts = m_points.GetData();
    if (n == 0)
        return false;
    if (n == 1) {
        *first = *second = &pts[0];
        return true;
    }
    if (n == 2) {
        if (Side(p, pts[0], pts[1]) > 0) {
            *first = &pts[1];
            *second = &pts[0];
        } else {
            *first = &pts[0];
            *second = &pts[1];
        }
        return true;
    }
    int previous = Side(p, pts[n - 1], pts[0]);
    int changes = 0;
    const zefVector2* found[2] = {nullptr, nullptr}; // [0] first, [1] second
    // The edges in order, then the closing edge compared last against the one before it.
    for (uint32_t i = 0; i <= n - 1 && changes < 2; ++i) {
        const uint32_t start = i;
        const int side = Side(p, pts[start], pts[(start + 1) % n]);
        if (side != previous) {
            found[side > 0 ? 1 : 0] = &pts[start];
            ++changes;
        }
        previous = side;
    }
    if (changes < 2)
        return false;
    *first = found[0];
    *second = found[1];
    return true;
}
