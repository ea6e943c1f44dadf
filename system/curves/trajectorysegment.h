#pragma once
// The segment kinds of trajectory curves and the length measures that map a
// segment's curve parameter to its arc-length fraction. Segments are allocated
// through the memory interface (16-byte aligned) with NewSegment and released
// with DeleteSegment; a curve owns the segments on its list.

#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>
#include <new>

class TrajectorySegment;

class SegmentLength {
public:
    SegmentLength() = default;
    SegmentLength(const SegmentLength&) = delete;
    SegmentLength& operator=(const SegmentLength&) = delete;
    virtual ~SegmentLength() = default;
    // previousStart and nextEnd are null where the curve has no neighbour.
    virtual void Compute(const TrajectorySegment* segment, const zefVector4& start, const zefVector4& previousTangent,
                         const zefVector4* previousStart, const zefVector4* nextEnd) = 0;
    virtual float LengthBetween(float a, float b) const = 0;
    virtual float Length() const { return m_length; }
    virtual float ParamToArc(float t) const = 0;
    virtual float ArcToParam(float s) const = 0;

protected:
    float m_length = 0.0f;
};

// Straight distance from start to end; the maps are the identity.
class ChordLength final : public SegmentLength {
public:
    void Compute(const TrajectorySegment* segment, const zefVector4& start, const zefVector4& previousTangent,
                 const zefVector4* previousStart, const zefVector4* nextEnd) override;
    float LengthBetween(float a, float b) const override { return (b - a) * m_length; }
    float ParamToArc(float t) const override { return t; }
    float ArcToParam(float s) const override { return s; }
};

// Four chords through the segment at t = 0.25 steps, with the two five-entry
// tables that map between curve parameter and arc fraction.
class SampledLength final : public SegmentLength {
public:
    void Compute(const TrajectorySegment* segment, const zefVector4& start, const zefVector4& previousTangent,
                 const zefVector4* previousStart, const zefVector4* nextEnd) override;
    float LengthBetween(float a, float b) const override;
    float ParamToArc(float t) const override { return Lookup(m_paramToArc, t); }
    float ArcToParam(float s) const override { return Lookup(m_arcToParam, s); }

    static float Lookup(const float* table, float x);

private:
    float m_paramToArc[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    float m_arcToParam[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
};

// Orientation segments: every segment counts as length 1.
class UnitLength final : public SegmentLength {
public:
    UnitLength() { m_length = 1.0f; }
    void Compute(const TrajectorySegment*, const zefVector4&, const zefVector4&, const zefVector4*,
                 const zefVector4*) override {}
    float LengthBetween(float a, float b) const override { return b - a; }
    float Length() const override { return 1.0f; }
    float ParamToArc(float t) const override { return t; }
    float ArcToParam(float s) const override { return s; }
};

class alignas(16) TrajectorySegment {
public:
    TrajectorySegment(const zefVector4& end, SegmentLength* measure) : m_end(end), m_measure(measure) {}
    TrajectorySegment(const TrajectorySegment&) = delete;
    TrajectorySegment& operator=(const TrajectorySegment&) = delete;
    virtual ~TrajectorySegment() = default;
    // t in [0, 1]; either output may be null.
    virtual void Evaluate(float t, zefVector4* value, zefVector4* tangent) const = 0;
    virtual void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
                       const zefVector4* nextEnd) = 0;

    const zefVector4& GetEnd() const { return m_end; }
    const zefVector4& GetEndTangent() const { return m_endTangent; }
    SegmentLength* GetMeasure() const { return m_measure; }
    float GetLength() const { return m_measure->Length(); }
    TrajectorySegment* GetPrevious() const { return m_previous; }
    TrajectorySegment* GetNext() const { return m_next; }

protected:
    friend class TrajectoryCurve;
    TrajectorySegment* m_previous = nullptr;
    TrajectorySegment* m_next = nullptr;
    zefVector4 m_end;
    zefVector4 m_endTangent = zefVector4::Zero();
    SegmentLength* m_measure;
};

namespace TrajectorySegments {
void* AllocateSegmentStorage(size_t size);
void FreeSegmentStorage(void* memory);
} // namespace TrajectorySegments

// Null when the memory interface has no block.
template <typename T, typename... Args>
T* NewSegment(Args&&... args) {
    void* memory = TrajectorySegments::AllocateSegmentStorage(sizeof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

inline void DeleteSegment(TrajectorySegment* segment) {
    if (!segment)
        return;
    segment->~TrajectorySegment();
    TrajectorySegments::FreeSegmentStorage(segment);
}

class LinearSegment final : public TrajectorySegment {
public:
    explicit LinearSegment(const zefVector4& end) : TrajectorySegment(end, &m_chord) {}
    void Evaluate(float t, zefVector4* value, zefVector4* tangent) const override;
    void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
               const zefVector4* nextEnd) override;

private:
    ChordLength m_chord;
    zefVector4 m_start = zefVector4::Zero();
};

// Uniform Catmull-Rom in power form; the sight variant measures by chord.
class CatmullRomSegment : public TrajectorySegment {
public:
    explicit CatmullRomSegment(const zefVector4& end) : TrajectorySegment(end, &m_sampled) {}
    void Evaluate(float t, zefVector4* value, zefVector4* tangent) const override;
    void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
               const zefVector4* nextEnd) override;

protected:
    CatmullRomSegment(const zefVector4& end, SegmentLength* measure) : TrajectorySegment(end, measure) {}
    zefVector4 m_c[4] = {zefVector4::Zero(), zefVector4::Zero(), zefVector4::Zero(), zefVector4::Zero()};

private:
    SampledLength m_sampled;
};

class SightCatmullRomSegment final : public CatmullRomSegment {
public:
    explicit SightCatmullRomSegment(const zefVector4& end) : CatmullRomSegment(end, &m_chord) {}

private:
    ChordLength m_chord;
};

// Cubic Bezier with absolute handles.
class BezierSegment final : public TrajectorySegment {
public:
    BezierSegment(const zefVector4& end, const zefVector4& handle1, const zefVector4& handle2)
        : TrajectorySegment(end, &m_sampled), m_handle1(handle1), m_handle2(handle2) {}
    void Evaluate(float t, zefVector4* value, zefVector4* tangent) const override;
    void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
               const zefVector4* nextEnd) override;

private:
    SampledLength m_sampled;
    zefVector4 m_handle1;
    zefVector4 m_handle2;
    zefVector4 m_b0 = zefVector4::Zero();
    zefVector4 m_a = zefVector4::Zero();
    zefVector4 m_b = zefVector4::Zero();
    zefVector4 m_c = zefVector4::Zero();
};

class LinearOrientationSegment final : public TrajectorySegment {
public:
    explicit LinearOrientationSegment(const zefVector4& end) : TrajectorySegment(end, &m_unit) {}
    // The tangent is not defined for orientations and is left untouched.
    void Evaluate(float t, zefVector4* value, zefVector4* tangent) const override;
    void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
               const zefVector4* nextEnd) override;

private:
    UnitLength m_unit;
    zefQuaternion m_start = zefQuaternion::Identity();
};

// Spherical quadrangle interpolation through the neighbours' orientations.
class QuadraticOrientationSegment final : public TrajectorySegment {
public:
    explicit QuadraticOrientationSegment(const zefVector4& end) : TrajectorySegment(end, &m_unit) {}
    void Evaluate(float t, zefVector4* value, zefVector4* tangent) const override;
    void SetUp(const zefVector4& start, const zefVector4& previousTangent, const zefVector4* previousStart,
               const zefVector4* nextEnd) override;

    static zefQuaternion SquadControl(const zefQuaternion& previous, const zefQuaternion& current,
                                      const zefQuaternion& next);
    // Slerp that never flips b to the near hemisphere.
    static zefQuaternion SlerpNoFlip(const zefQuaternion& a, const zefQuaternion& b, float t);

private:
    UnitLength m_unit;
    zefQuaternion m_q1 = zefQuaternion::Identity();
    zefQuaternion m_q2 = zefQuaternion::Identity();
    zefQuaternion m_s1 = zefQuaternion::Identity();
    zefQuaternion m_s2 = zefQuaternion::Identity();
};
