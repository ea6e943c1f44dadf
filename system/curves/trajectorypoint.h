#pragma once
// One key point of a trajectory: position and orientation in the owning
// trajectory's frame, two Bezier handles stored as offsets from the position,
// and optionally an entity whose transform replaces the stored one while the
// point follows it. Position, Orientation and LocalMatrix always agree.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class Entity;
class TrajectoryImpl;

class alignas(16) TrajectoryPoint : public ManagedObject {
    KV_REFLECTED_CLASS(TrajectoryPoint)

public:
    TrajectoryPoint();
    ~TrajectoryPoint() override;
    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;

    // UseEntity is set and ReferenceEntity resolves to a live entity for this thread.
    virtual bool IsFollowingEntity() const;

    zefVector4 GetPosition() const;
    zefQuaternion GetOrientation() const;
    zefMatrix44 GetLocalMatrix() const;
    void SetLocalMatrix(const zefMatrix44& matrix);
    void SetPosition(const zefVector4& position);
    void SetOrientation(const zefQuaternion& orientation);
    // Rebuilds LocalMatrix from Position and Orientation.
    void RebuildLocalMatrix();

    // Absolute handles: the stored offset plus the stored Position.
    zefVector4 GetControlPoint1() const { return zefVector4::Add(m_controlPoint1, m_position); }
    zefVector4 GetControlPoint2() const { return zefVector4::Add(m_controlPoint2, m_position); }
    void SetControlPoint1(const zefVector4& point) { m_controlPoint1 = HandleOffset(point); }
    void SetControlPoint2(const zefVector4& point) { m_controlPoint2 = HandleOffset(point); }

    void SetReferenceEntity(const Handle& entity) { m_referenceEntity = entity; }
    const Handle& GetReferenceEntity() const { return m_referenceEntity; }
    void SetUseEntity(bool use) { m_useEntity = use; }
    bool GetUseEntity() const { return m_useEntity; }
    void SetLockControlPointX(bool lock) { m_lockControlPointX = lock; }
    bool GetLockControlPointX() const { return m_lockControlPointX; }
    void SetOwner(TrajectoryImpl* owner) { m_owner = owner; }
    TrajectoryImpl* GetOwner() const { return m_owner; }

    SmallArray<Handle>& GetLinkedPathPoints() { return m_linkedPathPoints; }
    const SmallArray<Handle>& GetLinkedPathPoints() const { return m_linkedPathPoints; }
    SmallArray<TrajectoryImpl*>& GetLinkedTrajectories() { return m_linkedTrajectories; }
    const SmallArray<TrajectoryImpl*>& GetLinkedTrajectories() const { return m_linkedTrajectories; }

    // World position (w 0) and normalised orientation; a point without owner
    // counts as being in world space.
    void GetWorldPositionOrientation(zefVector4* position, zefQuaternion* orientation) const;

    // The stored values, whatever the point follows.
    const zefVector4& GetStoredPosition() const { return m_position; }
    const zefQuaternion& GetStoredOrientation() const { return m_orientation; }
    const zefMatrix44& GetStoredLocalMatrix() const { return m_localMatrix; }
    const zefVector4& GetControlPoint1Offset() const { return m_controlPoint1; }
    const zefVector4& GetControlPoint2Offset() const { return m_controlPoint2; }

private:
    static PropertyDescriptor s_properties[11];

    zefVector4 HandleOffset(const zefVector4& point) const;
    const Entity* FollowedEntity() const;
    const zefMatrix44& OwnerWorldMatrix() const;

    zefVector4 m_position;
    zefQuaternion m_orientation;
    zefVector4 m_controlPoint1;
    zefVector4 m_controlPoint2;
    zefMatrix44 m_localMatrix;
    Handle m_referenceEntity;
    SmallArray<Handle> m_linkedPathPoints;
    SmallArray<TrajectoryImpl*> m_linkedTrajectories;
    TrajectoryImpl* m_owner = nullptr;
    bool m_useEntity = false;
    bool m_lockControlPointX = false;
};
