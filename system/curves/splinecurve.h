#pragma once
// A time-parameterised piecewise cubic Bezier curve built at run time: clear,
// append points, set Length, Prepare (automatic tangents, then the time of
// every point), then Evaluate at any time. On an empty curve Evaluate leaves
// its output alone and FindSegment gives (0, 0) with no hint.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "system/math/vector4.h"

#include <cstdint>

class BinaryReadStream;

// One control point. The handle before the point lies at Position -
// IncomingTangent, the one after it at Position + OutgoingTangent.
struct alignas(16) SplineCurvePoint {
    KV_VALUE_CLASS(SplineCurvePoint)

public:
    // The binary form: the fields in stored order; nothing changes unless all are read.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    static constexpr uint8_t kIncomingTangentSet = 0x1;
    static constexpr uint8_t kOutgoingTangentSet = 0x2;

    // Clears both lock bits and nothing else.
    SplineCurvePoint() : m_flags(0) {}

    // Reflected setters: an explicit tangent is kept by ComputeTangents.
    void SetIncomingTangent(const zefVector4& tangent) {
        m_incomingTangent = tangent;
        m_flags |= kIncomingTangentSet;
    }
    void SetOutgoingTangent(const zefVector4& tangent) {
        m_outgoingTangent = tangent;
        m_flags |= kOutgoingTangentSet;
    }
    bool IsIncomingTangentSet() const { return (m_flags & kIncomingTangentSet) != 0; }
    bool IsOutgoingTangentSet() const { return (m_flags & kOutgoingTangentSet) != 0; }
    void SetIncomingTangentSet(bool set) { m_flags = set ? (m_flags | kIncomingTangentSet) : (m_flags & ~kIncomingTangentSet); }
    void SetOutgoingTangentSet(bool set) { m_flags = set ? (m_flags | kOutgoingTangentSet) : (m_flags & ~kOutgoingTangentSet); }

    zefVector4 m_position{};
    zefVector4 m_incomingTangent{};
    zefVector4 m_outgoingTangent{};
    uint8_t m_flags;

    static PropertyDescriptor s_properties[5];
};

enum SplineCurvePrepareMode : int32_t {
    PREPARECURVE_COMPUTE_NEW_TIMES = 0,
    PREPARECURVE_KEEP_RELATIVE_TIMES = 1,
};

class alignas(16) SplineCurve : public Object {
    KV_REFLECTED_CLASS(SplineCurve)

public:
    static constexpr float kDefaultTangentFactor = 0.35f;
    static constexpr float kDefaultLength = 1.0f;
    // Positions closer than this in every lane close the curve.
    static constexpr float kClosedTolerance = 0.001f;

    SplineCurve();
    ~SplineCurve() override;
    SplineCurve(const SplineCurve&) = delete;
    SplineCurve& operator=(const SplineCurve&) = delete;

    Object* Clone(Object* destination) const override;
    // The fast-load form; the curve is left as it was when the data is short or bad.
    void LoadBinary(BinaryReadStream* stream) override;
    // Runs the (empty) per-point hook on every point.
    void Detach() override;

    // Destroys the points, empties the times, Length back to 1; the factor and flag stay.
    void Clear();
    // Lock bits clear; time 0 for the first point, else the last time + 1.
    void AddPoint(const zefVector4& position);
    // ComputeTangents, then the times by mode; another mode asserts and does nothing more.
    void Prepare(int32_t mode);
    void ComputeTangents();
    void ComputeNewTimes();
    void KeepRelativeTimes();

    // hint: in/out segment index, -1 for none; the caller keeps it between calls.
    void Evaluate(float time, zefVector4* out, int32_t* hint) const;
    void EvaluateAt(float time, zefVector4* out, int32_t* hint) const { Evaluate(time, out, hint); }
    // The two points around the time; a hint outside [0, count) counts as none.
    void FindSegment(float time, int32_t* hint, uint32_t* from, uint32_t* to) const;

    void GetSegmentCoefficients(uint32_t a, uint32_t b, zefVector4* c1, zefVector4* c2, zefVector4* c3) const;
    zefVector4 EvaluateSegment(float t, uint32_t a, uint32_t b) const;
    float GetSegmentLength(uint32_t a, uint32_t b) const;

    uint32_t GetPointCount() const { return m_points.GetSize(); }
    SplineCurvePoint& GetPoint(uint32_t index) { return m_points[index]; }
    const SplineCurvePoint& GetPoint(uint32_t index) const { return m_points[index]; }
    const SmallArray<float>& GetPointTimes() const { return m_pointTimes; }
    SmallArray<float>& GetPointTimes() { return m_pointTimes; }
    float GetLength() const { return m_length; }
    void SetLength(float length) { m_length = length; }
    float GetTangentFactor() const { return m_tangentFactor; }
    void SetTangentFactor(float factor) { m_tangentFactor = factor; }
    bool GetCurveFlag() const { return m_curveFlag != 0; }
    void SetCurveFlag(bool flag) { m_curveFlag = flag ? 1 : 0; }

    // Member-copy step shared by Clone and the owners that embed a curve.
    void CopyInto(SplineCurve* copy) const;

    static PropertyDescriptor s_properties[5];

private:
    SmallArray<float> m_pointTimes;
    float m_tangentFactor = kDefaultTangentFactor;
    float m_length = kDefaultLength;
    SmallArray<SplineCurvePoint> m_points;
    // Not set by the constructor: nothing reads it; false here.
    uint8_t m_curveFlag = 0;
};

// Registers the enum, the point record and the curve (point before curve).
void RegisterSplineCurveClasses();
