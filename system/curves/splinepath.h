#pragma once
// A path laid out in the content tools and loaded with its entity: control
// points, each with pre-computed samples of the curve towards the next point.
// The run-time query works on the polyline of those samples.

#include "engine/component/component.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"

#include <cstdint>

class BinaryReadStream;

class BoundingVolume;

// A tangent handle: an absolute position that travels with its point.
struct SplineTangentHandle {
    KV_VALUE_CLASS(SplineTangentHandle)

public:
    // The binary form: the fields in stored order; nothing changes unless all are read.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    SplineTangentHandle() : m_position(zefVector3::Set(0.0f, 0.0f, 0.0f)) {}
    explicit SplineTangentHandle(const zefVector3& position) : m_position(position) {}
    void SetPosition(const zefVector3& position) { m_position = position; }
    const zefVector3& GetPosition() const { return m_position; }

    zefVector3 m_position;
    static PropertyDescriptor s_properties[1];
};

struct alignas(16) SplinePoint {
    KV_VALUE_CLASS(SplinePoint)

public:
    SplinePoint();

    // The fast-load form (the stream is the engine's binary stream); nothing
    // changes unless the whole record is read.
    static void LoadBinary(void* object, BinaryReadStream* stream);

    // Allocated through the memory interface and constructed with the defaults; null when out of memory.
    static SplinePoint* Create();
    // Destroys and frees a point made by Create or Clone; null does nothing.
    static void Destroy(SplinePoint* point);
    // Into the target, or a newly created point; the pair is registered with the clone context.
    SplinePoint* Clone(SplinePoint* target) const;

    // Moves both tangent handles by the same amount.
    void SetPosition(const zefVector3& position);
    const zefVector3& GetPosition() const { return m_position; }
    void SetPointFlag(bool flag) { m_pointFlag = flag; }
    bool GetPointFlag() const { return m_pointFlag; }

    zefVector3 m_position;
    SmallArray<zefVector4> m_subPoints;
    SplineTangentHandle m_incomingTangent;
    SplineTangentHandle m_outgoingTangent;
    bool m_pointFlag = false;

    static PropertyDescriptor s_properties[5];
};

// The address of one sample: control point, then sample of that point.
struct SplineIndex {
    KV_VALUE_CLASS(SplineIndex)

public:
    // The binary form: the fields in stored order; nothing changes unless all are read.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    uint32_t m_point = 0;
    uint32_t m_subPoint = 0;

    static PropertyDescriptor s_properties[2];
};

class alignas(16) SplinePath : public Component {
    KV_REFLECTED_CLASS_ID(SplinePath, 0x316e4710u)

public:
    // Control points examined by a hinted search.
    static constexpr uint32_t kHintWindow = 5;

    SplinePath();
    // Destroys every non-null point.
    ~SplinePath() override;
    SplinePath(const SplinePath&) = delete;
    SplinePath& operator=(const SplinePath&) = delete;

    Object* Clone(Object* destination) const override;
    // The component part, then the points; a bad point record ends the load with
    // the points read so far (the path owns them).
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override;
    void PostLoad(uint32_t phase) override { Component::PostLoad(phase); }
    // A sphere around the origin reaching every control point from the owner, radius at least 1.
    bool GetBoundingVolume(BoundingVolume* volume) const override;
    void OnAddToWorld(World* world) override { Component::OnAddToWorld(world); }

    // The closest point of the sample polyline to the position. index receives
    // the sample used; direction the unit direction of the edge (untouched when
    // there is no edge); hint, when given, is where the previous search ended.
    zefVector4 GetClosestPoint(const zefVector4& position, SplineIndex* index, zefVector4* direction,
                               const SplineIndex* hint) const;

    // Takes ownership of the point (null allowed); false when the array cannot grow.
    bool AddPoint(SplinePoint* point);
    uint32_t GetPointCount() const { return m_points.GetSize(); }
    SplinePoint* GetPoint(uint32_t index) const { return m_points[index]; }

    static PropertyDescriptor s_properties[1];

private:
    // Destroys the points from the index on and shrinks the array to it.
    void TruncatePoints(uint32_t count);

    SmallArray<SplinePoint*> m_points;
};

// Registers the records before the path.
void RegisterSplinePathClasses();
