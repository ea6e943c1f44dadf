#pragma once
// One curve of a trajectory: an owned list of segments parameterised by the
// fraction of its total length. Build must run after the last segment is added
// and before any query.

#include "system/math/vector4.h"

#include <cstdint>

class TrajectorySegment;

class TrajectoryCurve {
public:
    struct Found {
        int32_t index;
        TrajectorySegment* segment;
        float before;  // summed length of the segments before it
    };

    TrajectoryCurve() = default;
    TrajectoryCurve(const TrajectoryCurve&) = delete;
    TrajectoryCurve& operator=(const TrajectoryCurve&) = delete;
    ~TrajectoryCurve() { Clear(); }

    // Releases every segment.
    void Clear();
    // Takes ownership; a null segment (no memory) is ignored.
    void Append(TrajectorySegment* segment);
    void Build();

    Found FindSegment(float x) const;
    // Writes nothing when no segment is found.
    bool EvaluateAtArc(float x, zefVector4* value, zefVector4* tangent) const;
    float ArcToSegmentFraction(float x) const;
    float SegmentToArcFraction(float u) const;
    // The local arc fraction of x inside the found segment.
    float LocalFraction(const Found& found, float x) const;

    float GetTotalLength() const { return m_totalLength; }
    bool IsComputed() const { return m_computed; }
    bool IsClosed() const { return m_closed; }
    void SetClosed(bool closed) { m_closed = closed; }
    uint32_t GetSegmentCount() const { return m_count; }
    TrajectorySegment* GetFirst() const { return m_first; }
    TrajectorySegment* GetLast() const { return m_last; }
    void SetStart(const zefVector4& value) { m_startValue = value; }
    const zefVector4& GetStart() const { return m_startValue; }

private:
    float m_totalLength = 0.0f;
    zefVector4 m_startValue = zefVector4::Zero();
    zefVector4 m_startTangent = zefVector4::Zero();
    TrajectorySegment* m_last = nullptr;
    TrajectorySegment* m_first = nullptr;
    uint32_t m_count = 0;
    bool m_computed = false;
    bool m_closed = false;
};
