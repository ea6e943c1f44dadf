#include "system/curves/trajectorycurve.h"

#include "system/curves/trajectorymath.h"
#include "system/curves/trajectorysegment.h"

#include <cmath>

namespace {
using TrajectoryMath::kTiny;
using TrajectoryMath::Clamp01;
} // namespace

void TrajectoryCurve::Clear() {
    TrajectorySegment* segment = m_first;
    while (segment) {
        TrajectorySegment* next = segment->m_next;
        DeleteSegment(segment);
        segment = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
    m_totalLength = 0.0f;
    m_computed = false;
}

void TrajectoryCurve::Append(TrajectorySegment* segment) {
    if (!segment)
        return;
    segment->m_previous = m_last;
    segment->m_next = nullptr;
    if (m_last)
        m_last->m_next = segment;
    else
        m_first = segment;
    m_last = segment;
    ++m_count;
    m_computed = false;
}

void TrajectoryCurve::Build() {
    const zefVector4* previousStart = nullptr;
    zefVector4 closingStart;
    if (m_closed && m_count >= 2) {
        closingStart = m_last->m_previous->GetEnd();
        previousStart = &closingStart;
        m_startTangent = m_last->m_previous->GetEndTangent();
    }
    zefVector4 start = m_startValue;
    zefVector4 previousTangent = m_startTangent;
    zefVector4 previousStartValue;
    float total = 0.0f;
    for (TrajectorySegment* segment = m_first; segment; segment = segment->m_next) {
        const TrajectorySegment* following = segment->m_next ? segment->m_next : (m_closed ? m_first : nullptr);
        const zefVector4* nextEnd = following ? &following->GetEnd() : nullptr;
        segment->SetUp(start, previousTangent, previousStart, nextEnd);
        segment->GetMeasure()->Compute(segment, start, previousTangent, previousStart, nextEnd);
        previousStartValue = start;
        previousStart = &previousStartValue;
        start = segment->GetEnd();
        previousTangent = segment->GetEndTangent();
        total += segment->GetLength();
    }
    m_totalLength = total;
    m_computed = true;
}

TrajectoryCurve::Found TrajectoryCurve::FindSegment(float x) const {
    x = Clamp01(x);
    Found found{-1, nullptr, 0.0f};
    if (!m_first)
        return found;
    const float target = x * m_totalLength;
    float before = 0.0f;
    int32_t index = 0;
    for (TrajectorySegment* segment = m_first; segment; segment = segment->m_next, ++index) {
        const float length = segment->GetLength();
        if (before + length >= target) {
            found.index = index;
            found.segment = segment;
            found.before = before;
            return found;
        }
        before += length;
    }
    found.index = index;
    found.before = before;
    return found;
}

float TrajectoryCurve::LocalFraction(const Found& found, float x) const {
    const float length = found.segment->GetLength();
    if (std::fabs(length) <= kTiny)
        return 0.0f;
    return Clamp01((Clamp01(x) * m_totalLength - found.before) / length);
}

bool TrajectoryCurve::EvaluateAtArc(float x, zefVector4* value, zefVector4* tangent) const {
    const Found found = FindSegment(x);
    if (!found.segment)
        return false;
    const float local = LocalFraction(found, x);
    found.segment->Evaluate(found.segment->GetMeasure()->ArcToParam(local), value, tangent);
    return true;
}

float TrajectoryCurve::ArcToSegmentFraction(float x) const {
    if (std::fabs(m_totalLength) <= kTiny)
        return 0.0f;
    const Found found = FindSegment(x);
    if (!found.segment)
        return 1.0f;
    const float local = LocalFraction(found, x);
    return Clamp01((float(found.index) + found.segment->GetMeasure()->ArcToParam(local)) / float(m_count));
}

float TrajectoryCurve::SegmentToArcFraction(float u) const {
    if (std::fabs(m_totalLength) <= kTiny || m_count == 0)
        return 0.0f;
    u = Clamp01(u);
    const uint32_t n = uint32_t(u * float(m_count));
    float sum = 0.0f;
    TrajectorySegment* segment = m_first;
    for (uint32_t i = 0; i < n && segment; ++i, segment = segment->m_next)
        sum += segment->GetLength();
    if (segment && n < m_count)
        sum += segment->GetLength() * segment->GetMeasure()->ParamToArc(float(m_count) * (u - float(n) / float(m_count)));
    return Clamp01(sum / m_totalLength);
}
