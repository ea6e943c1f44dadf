#include "system/curves/trajectoryiterator.h"

#include "system/curves/trajectorycurve.h"
#include "system/curves/trajectorymath.h"
#include "system/curves/trajectorysegment.h"

#include <cmath>

namespace {
using TrajectoryMath::kTiny;
using TrajectoryMath::Clamp01;

float Fraction(float x) { return x - std::floor(x); }
} // namespace

TrajectoryIterator::TrajectoryIterator(const TrajectoryCurve* curve, float start, bool loop, bool pingPong)
    : m_curve(curve), m_parameter(start), m_loop(loop), m_pingPong(pingPong) {
    if (!curve->IsComputed())
        return;
    m_current = curve->GetFirst();
    m_accumulated = 0.0f;
    if (curve->GetTotalLength() == 0.0f) {
        m_parameter = 1.0f;
        m_local = 0.0f;
    } else if (m_parameter > 0.0f) {
        Advance(0.0f);
    }
}

void TrajectoryIterator::NextSegment() {
    if (m_current == m_curve->GetLast()) {
        m_current = m_curve->GetFirst();
        m_accumulated = 0.0f;
    } else {
        m_accumulated += m_current->GetLength();
        m_current = m_current->GetNext();
    }
}

void TrajectoryIterator::PrevSegment() {
    if (m_current == m_curve->GetFirst()) {
        m_current = m_curve->GetLast();
        m_accumulated = m_curve->GetTotalLength() - m_current->GetLength();
    } else {
        m_current = m_current->GetPrevious();
        m_accumulated -= m_current->GetLength();
    }
}

int32_t TrajectoryIterator::Advance(float delta) {
    if (!m_current)
        return 0;
    if (m_reversed)
        delta = -delta;
    m_parameter += delta;
    int32_t count = 0;
    if (m_parameter > 1.0f) {
        if (m_loop) {
            m_parameter = Fraction(m_parameter);
            NextSegment();
            count = 1;
        } else if (m_pingPong) {
            m_parameter = Fraction(2.0f - m_parameter);
            m_reversed = !m_reversed;
        }
    } else if (m_parameter < 0.0f) {
        if (m_loop) {
            m_parameter = 1.0f + m_parameter;
            PrevSegment();
            count = 1;
        } else if (m_pingPong) {
            m_parameter = Fraction(-m_parameter);
            m_reversed = !m_reversed;
        }
    }
    m_parameter = Clamp01(m_parameter);
    // After a wrap or a bounce p may lie on either side of the current segment,
    // so the walk goes whichever way p requires; it never wraps itself.
    const float total = m_curve->GetTotalLength();
    if (total == 0.0f) {
        m_local = 0.0f;
        return count;
    }
    while (m_current != m_curve->GetFirst() && m_parameter < m_accumulated / total) {
        PrevSegment();
        ++count;
    }
    while (m_current != m_curve->GetLast()) {
        const float end = (m_accumulated + m_current->GetLength()) / total;
        if (!(m_parameter > end && m_parameter - end > kTiny))
            break;
        NextSegment();
        ++count;
    }
    const float length = m_current->GetLength();
    m_local = std::fabs(length) <= kTiny ? 0.0f : Clamp01((m_parameter - m_accumulated / total) * (total / length));
    return count;
}

void TrajectoryIterator::Evaluate(zefVector4* value, zefVector4* tangent) const {
    if (m_current)
        m_current->Evaluate(m_current->GetMeasure()->ArcToParam(m_local), value, tangent);
}

int32_t TrajectoryIterator::GetSegmentIndex() const {
    int32_t index = -1;
    for (const TrajectorySegment* s = m_current; s; s = s->GetPrevious())
        ++index;
    return index;
}
