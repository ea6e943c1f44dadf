#include "system/curves/trajectorysegment.h"

#include "kestle/memory/memalloc.h"
#include "system/curves/trajectorymath.h"

#include <cmath>

namespace {

using TrajectoryMath::kTiny;
using TrajectoryMath::Normalised;
constexpr float kHalfPi = 1.57079632679489661923f;

zefVector4 Lerp(const zefVector4& a, const zefVector4& b, float t) {
    return zefVector4::Add(a, zefVector4::GetScaled(zefVector4::Sub(b, a), t));
}

zefQuaternion AsQuaternion(const zefVector4& v) { return zefQuaternion::FromVector(v); }

// Cubic in power form: c0 + c1 t + c2 t^2 + c3 t^3 and its derivative.
void EvaluateCubic(const zefVector4& c0, const zefVector4& c1, const zefVector4& c2, const zefVector4& c3, float t,
                   zefVector4* value, zefVector4* tangent) {
    if (value) {
        zefVector4 r = zefVector4::Add(c2, zefVector4::GetScaled(c3, t));
        r = zefVector4::Add(c1, zefVector4::GetScaled(r, t));
        *value = zefVector4::Add(c0, zefVector4::GetScaled(r, t));
    }
    if (tangent) {
        zefVector4 r = zefVector4::Add(zefVector4::GetScaled(c2, 2.0f), zefVector4::GetScaled(c3, 3.0f * t));
        *tangent = zefVector4::Add(c1, zefVector4::GetScaled(r, t));
    }
}

// log of a unit quaternion: a pure quaternion.
zefQuaternion QuaternionLog(const zefQuaternion& q) {
    if (std::fabs(q.w) < 1.0f) {
        const float angle = std::acos(q.w);
        const float s = std::sin(angle);
        if (std::fabs(s) >= kTiny) {
            const float k = angle / s;
            return zefQuaternion::Set(q.x * k, q.y * k, q.z * k, 0.0f);
        }
    }
    return zefQuaternion::Set(q.x, q.y, q.z, 0.0f);
}

zefQuaternion QuaternionExp(const zefQuaternion& q) {
    const float angle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float s = std::sin(angle);
    if (std::fabs(s) >= kTiny) {
        const float k = s / angle;
        return zefQuaternion::Set(q.x * k, q.y * k, q.z * k, std::cos(angle));
    }
    return zefQuaternion::Set(q.x, q.y, q.z, std::cos(angle));
}

} // namespace

namespace TrajectorySegments {

void* AllocateSegmentStorage(size_t size) { return System::Memory::AllocateBlockAligned(size, 16); }
void FreeSegmentStorage(void* memory) { System::Memory::FreeBlock(memory); }

} // namespace TrajectorySegments

void ChordLength::Compute(const TrajectorySegment* segment, const zefVector4& start, const zefVector4&,
                          const zefVector4*, const zefVector4*) {
    m_length = zefVector4::Sub(segment->GetEnd(), start).Length();
}

void SampledLength::Compute(const TrajectorySegment* segment, const zefVector4& start, const zefVector4&,
                            const zefVector4*, const zefVector4*) {
    float a[5];
    a[0] = 0.0f;
    zefVector4 previous = start;
    for (int i = 1; i <= 4; ++i) {
        zefVector4 sample;
        segment->Evaluate(float(i) * 0.25f, &sample, nullptr);
        a[i] = a[i - 1] + zefVector4::Sub(sample, previous).Length();
        previous = sample;
    }
    m_length = a[4];
    // A degenerate segment is evaluated at its start: its tables are not read.
    if (std::fabs(m_length) <= kTiny)
        return;
    for (int i = 0; i < 5; ++i)
        m_paramToArc[i] = a[i] / m_length;
    m_arcToParam[0] = 0.0f;
    int i = 1;
    for (int j = 1; j <= 4; ++j) {
        const float f = float(j) * 0.25f;
        while (i < 4 && m_paramToArc[i] < f)
            ++i;
        const float span = m_paramToArc[i] - m_paramToArc[i - 1];
        const float within = span > 0.0f ? (f - m_paramToArc[i - 1]) / span : 1.0f;
        m_arcToParam[j] = (within + float(i - 1)) * 0.25f;
    }
}

float SampledLength::LengthBetween(float a, float b) const {
    return std::fabs(ParamToArc(b) - ParamToArc(a)) * m_length;
}

float SampledLength::Lookup(const float* table, float x) {
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    const int k = int(x * 4.0f);
    if (k >= 4)
        return table[4];
    return table[k] + (table[k + 1] - table[k]) * (x - float(k) * 0.25f) * 4.0f;
}

void LinearSegment::Evaluate(float t, zefVector4* value, zefVector4* tangent) const {
    if (value)
        *value = Lerp(m_start, m_end, t);
    if (tangent)
        *tangent = zefVector4::GetScaled(zefVector4::Sub(m_end, m_start), 0.5f);
}

void LinearSegment::SetUp(const zefVector4& start, const zefVector4&, const zefVector4*, const zefVector4*) {
    m_start = start;
    m_endTangent = zefVector4::Sub(m_end, start);
}

void CatmullRomSegment::Evaluate(float t, zefVector4* value, zefVector4* tangent) const {
    EvaluateCubic(m_c[0], m_c[1], m_c[2], m_c[3], t, value, tangent);
}

void CatmullRomSegment::SetUp(const zefVector4& start, const zefVector4&, const zefVector4* previousStart,
                              const zefVector4* nextEnd) {
    const zefVector4 p0 = previousStart ? *previousStart : start;
    const zefVector4& p1 = start;
    const zefVector4& p2 = m_end;
    const zefVector4 p3 = nextEnd ? *nextEnd : m_end;
    m_c[0] = p1;
    m_c[1] = zefVector4::GetScaled(zefVector4::Sub(p2, p0), 0.5f);
    m_c[2] = zefVector4::Sub(zefVector4::Add(zefVector4::Sub(p0, zefVector4::GetScaled(p1, 2.5f)),
                                             zefVector4::GetScaled(p2, 2.0f)),
                             zefVector4::GetScaled(p3, 0.5f));
    m_c[3] = zefVector4::GetScaled(
        zefVector4::Sub(zefVector4::Add(zefVector4::GetScaled(zefVector4::Sub(p1, p2), 3.0f), p3), p0), 0.5f);
    m_endTangent = zefVector4::GetScaled(zefVector4::Sub(p3, p1), 0.5f);
}

void BezierSegment::Evaluate(float t, zefVector4* value, zefVector4* tangent) const {
    EvaluateCubic(m_b0, m_a, m_b, m_c, t, value, tangent);
}

void BezierSegment::SetUp(const zefVector4& start, const zefVector4&, const zefVector4*, const zefVector4*) {
    m_b0 = start;
    m_a = zefVector4::GetScaled(zefVector4::Sub(m_handle1, start), 3.0f);
    m_b = zefVector4::Sub(zefVector4::GetScaled(zefVector4::Sub(m_handle2, m_handle1), 3.0f), m_a);
    m_c = zefVector4::Sub(zefVector4::Sub(zefVector4::Sub(m_end, start), m_a), m_b);
    m_endTangent = zefVector4::Sub(m_end, m_handle2);
}

void LinearOrientationSegment::Evaluate(float t, zefVector4* value, zefVector4*) const {
    if (value)
        *value = zefQuaternion::Slerp(m_start, AsQuaternion(m_end), t).AsVector();
}

void LinearOrientationSegment::SetUp(const zefVector4& start, const zefVector4&, const zefVector4*,
                                     const zefVector4*) {
    m_start = AsQuaternion(start);
}

zefQuaternion QuadraticOrientationSegment::SquadControl(const zefQuaternion& previous, const zefQuaternion& current,
                                                        const zefQuaternion& next) {
    const zefQuaternion inverse = zefQuaternion::Inverse(current);
    const zefQuaternion a = QuaternionLog(zefQuaternion::Multiply(inverse, next));
    const zefQuaternion b = QuaternionLog(zefQuaternion::Multiply(inverse, previous));
    const zefQuaternion sum =
        zefQuaternion::Set(-(a.x + b.x) * 0.25f, -(a.y + b.y) * 0.25f, -(a.z + b.z) * 0.25f, 0.0f);
    return Normalised(zefQuaternion::Multiply(current, QuaternionExp(sum)));
}

zefQuaternion QuadraticOrientationSegment::SlerpNoFlip(const zefQuaternion& a, const zefQuaternion& b, float t) {
    const float d = zefQuaternion::Dot(a, b);
    float wa, wb;
    zefQuaternion other = b;
    if (1.0f + d > kTiny) {
        const float angle = std::acos(d > 1.0f ? 1.0f : d);
        const float s = std::sin(angle);
        if (1.0f - d <= kTiny || s < kTiny) {
            wa = 1.0f - t;
            wb = t;
        } else {
            wa = std::sin((1.0f - t) * angle) / s;
            wb = std::sin(t * angle) / s;
        }
    } else {
        other = zefQuaternion::Set(-a.y, a.x, -a.w, a.z);
        wa = std::sin((1.0f - t) * kHalfPi);
        wb = std::sin(t * kHalfPi);
    }
    return zefQuaternion::Set(wa * a.x + wb * other.x, wa * a.y + wb * other.y, wa * a.z + wb * other.z,
                              wa * a.w + wb * other.w);
}

void QuadraticOrientationSegment::Evaluate(float t, zefVector4* value, zefVector4*) const {
    if (!value)
        return;
    const zefQuaternion inner = zefQuaternion::Slerp(m_q1, m_q2, t);
    const zefQuaternion outer = zefQuaternion::Slerp(m_s1, m_s2, t);
    *value = SlerpNoFlip(inner, outer, 2.0f * t * (1.0f - t)).AsVector();
}

void QuadraticOrientationSegment::SetUp(const zefVector4& start, const zefVector4&, const zefVector4* previousStart,
                                        const zefVector4* nextEnd) {
    m_q1 = AsQuaternion(start);
    m_q2 = AsQuaternion(m_end);
    const zefQuaternion p0 = previousStart ? AsQuaternion(*previousStart) : m_q1;
    const zefQuaternion p3 = nextEnd ? AsQuaternion(*nextEnd) : m_q2;
    m_s1 = SquadControl(p0, m_q1, m_q2);
    m_s2 = SquadControl(m_q1, m_q2, p3);
}
