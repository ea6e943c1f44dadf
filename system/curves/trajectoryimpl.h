#pragma once
// The curves of a trajectory: position (linear, Catmull-Rom or Bezier through
// the points), orientation (slerp or squad) or sight/up curves, all sampled by
// the fraction of the position curve's length. Curves live in the trajectory
// frame; the owner's world matrix takes results to world space. Rebuilt lazily
// by Update when a setter, the point list or a following point changed it.
// Not thread-safe: rebuilt and sampled by the thread that updates its owner.

#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "system/curves/trajectorycurve.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>

class BoundingVolume;
class TrajectoryPoint;
struct EnumDescriptor;

enum TrajectoryBlendTypeEnum : int32_t {
    Linear = 0,
    CatmullRom = 1,
    Bezier = 2,
};

enum DisplayTrajectoryEnum : int32_t {
    DisplayAsTrajectory = 0,
    DisplayAsPath = 1,
    DisplayOrientationsAsVectors = 2,
};

class alignas(16) TrajectoryImpl : public Object {
    KV_REFLECTED_CLASS(TrajectoryImpl)

public:
    enum OrientationInterpolationTypeEnum : int32_t {
        OIT_Linear = 0,
        OIT_Quadratic = 1,
        OIT_UseSight = 2,
    };
    enum TrajectoryIteratorType : int32_t {
        Once = 0,
        Loop = 1,
        PingPong = 2,
    };

    static const EnumDescriptor kBlendTypeEnum;
    static const EnumDescriptor kDisplayEnum;
    static const EnumDescriptor kOrientationInterpolationEnum;
    static const EnumDescriptor kIteratorTypeEnum;
    // The standalone enums (the nested ones are listed in the class descriptor).
    static void RegisterEnums();

    TrajectoryImpl();
    ~TrajectoryImpl() override;
    TrajectoryImpl(const TrajectoryImpl&) = delete;
    TrajectoryImpl& operator=(const TrajectoryImpl&) = delete;

    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    // Detaches every point.
    void Detach() override;
    virtual void RebuildPointMatrices();
    // Rebuilds when dirty; true when it did.
    virtual bool Update();
    // Box in world axes relative to the owner's position; false with no points.
    virtual bool GetBoundingBox(BoundingVolume* volume) const;
    // World position and orientation at the arc fraction; false with no points.
    virtual bool Evaluate(zefVector4* position, zefQuaternion* orientation, float param, zefVector4* tangent) const;
    virtual bool EvaluatePosition(zefVector4* position, float param, zefVector4* tangent) const;

    // Appends, takes ownership and becomes the point's owner; returns the new count.
    uint32_t AddPoint(TrajectoryPoint* point);
    void RemovePointAt(uint32_t index);
    void DeleteAllPoints(bool freeStorage);
    void ResizePoints(uint32_t count);
    uint32_t GetPointCount() const { return m_trajectoryPoints.GetSize(); }
    TrajectoryPoint* GetPoint(uint32_t index) const { return m_trajectoryPoints[index]; }
    SmallArray<TrajectoryPoint*>& GetPoints() { return m_trajectoryPoints; }

    void SetWorldMatrix(const zefMatrix44& matrix) { m_worldMatrix = matrix; }
    const zefMatrix44& GetWorldMatrix() const { return m_worldMatrix; }
    void SetTrajectoryBlendType(int32_t type);
    int32_t GetTrajectoryBlendType() const { return m_trajectoryBlendType; }
    void SetCloseTrajectory(bool close);
    bool GetCloseTrajectory() const { return m_closeTrajectory; }
    void SetOrientationInterpolationType(int32_t type);
    int32_t GetOrientationInterpolationType() const { return m_orientationInterpolationType; }
    bool GetTrajectoryChanged() const { return m_trajectoryChanged; }

    float GetLength() const { return m_positionCurve.GetTotalLength(); }
    const TrajectoryCurve& GetPositionCurve() const { return m_positionCurve; }
    const TrajectoryCurve& GetOrientationCurve() const { return m_orientationCurve; }
    const TrajectoryCurve& GetSightCurve() const { return m_sightCurve; }
    const TrajectoryCurve& GetUpCurve() const { return m_upCurve; }

    // Nearest parameter to a world point; levels >= 1 refine by tenths.
    float ClosestParameter(const zefVector4& worldPoint, uint32_t levels, zefVector4* closestWorldPoint) const;
    float ClosestOrientationParameter(const zefQuaternion& worldOrientation, float samplesPerUnit) const;
    bool FindLinkedTrajectoryBracket(const TrajectoryImpl* other, float param, int32_t* indexBefore,
                                     int32_t* indexAfter, float* fractionBefore, float* fractionAfter) const;
    bool FindLinkedPointFractions(const TrajectoryPoint* a, const TrajectoryPoint* b, float* fractionA,
                                  float* fractionB) const;

    // Changed, or a point follows an entity (then it stays dirty).
    bool IsDirty();
    void Rebuild();
    // Phases 0 and 2 rebuild.
    void OnLoadedOrCloned(uint32_t phase);

private:
    static PropertyDescriptor s_properties[5];

    void AddSegments(const TrajectoryPoint* point, const TrajectoryPoint* previous);
    bool LocalOrientation(float param, const zefVector4& position, zefQuaternion* orientation) const;
    zefQuaternion SightOrientation(float u, const zefVector4& position) const;
    float ClosestParameterAt(const zefVector4& localQuery, uint32_t levels, uint32_t depth, float start,
                             zefVector4* closestWorldPoint) const;
    template <typename Visit>
    void WalkPointFractions(Visit&& visit) const;

    SmallArray<TrajectoryPoint*> m_trajectoryPoints;
    int32_t m_trajectoryBlendType = Linear;
    int32_t m_orientationInterpolationType = OIT_Quadratic;
    bool m_trajectoryChanged = true;
    bool m_closeTrajectory = false;
    zefMatrix44 m_worldMatrix;
    TrajectoryCurve m_positionCurve;
    TrajectoryCurve m_orientationCurve;
    TrajectoryCurve m_sightCurve;
    TrajectoryCurve m_upCurve;
};
