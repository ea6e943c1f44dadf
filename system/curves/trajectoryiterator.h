#pragma once
// A position on one built curve that moves by arc fraction in once, loop or
// ping-pong mode, keeping track of its segment so that steps cost no search.

#include "system/math/vector4.h"

#include <cstdint>

class TrajectoryCurve;
class TrajectorySegment;

class TrajectoryIterator {
public:
    TrajectoryIterator(const TrajectoryCurve* curve, float start, bool loop, bool pingPong);

    // Moves by delta (against it while reversed); returns the number of segment moves.
    int32_t Advance(float delta);
    // Writes nothing when the curve has no segment.
    void Evaluate(zefVector4* value, zefVector4* tangent) const;

    float GetParameter() const { return m_parameter; }
    float GetLocal() const { return m_local; }
    bool IsReversed() const { return m_reversed; }
    const TrajectorySegment* GetSegment() const { return m_current; }
    // Index of the current segment, -1 with none.
    int32_t GetSegmentIndex() const;

private:
    void NextSegment();
    void PrevSegment();

    const TrajectoryCurve* m_curve;
    TrajectorySegment* m_current = nullptr;
    float m_parameter = 0.0f;
    float m_local = 0.0f;
    float m_accumulated = 0.0f;
    bool m_loop;
    bool m_pingPong;
    bool m_reversed = false;
};
