#pragma once
// The entity component that places a trajectory in a world: the embedded
// trajectory is kept in the entity's frame and rebuilt on transform updates
// when dirty. TrackedObjectRemovedEvent: the record of an object that stopped
// being tracked.

#include "engine/component/component.h"
#include "engine/object/propertydescriptor.h"
#include "system/curves/trajectoryimpl.h"

class alignas(16) Trajectory : public Component {
    KV_REFLECTED_CLASS(Trajectory)

public:
    // The entity manager's update list that trajectories join.
    static constexpr int32_t kUpdateList = 25;

    Trajectory();
    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override;

    void GetUpdateLists(SmallArray<int32_t>* lists) const override;
    void NotifyActivation() override;
    // Copies the owner's world matrix (identity without owner) and updates.
    void OnTransformUpdate(const zefMatrix44* worldMatrix) override;
    bool GetBoundingVolume(BoundingVolume* volume) const override;

    virtual bool Evaluate(zefVector4* position, zefQuaternion* orientation, float param, zefVector4* tangent) const;
    // Owner position plus the point's local position (not rotated); false and
    // zero for an index outside the list or a null entry.
    virtual bool GetPointPosition(uint32_t index, zefVector4* position) const;
    virtual bool IsTrajectoryComponent() const { return true; }
    virtual float GetLength() const;

    TrajectoryImpl& GetTrajectoryImplementation() { return m_trajectoryImplementation; }
    const TrajectoryImpl& GetTrajectoryImplementation() const { return m_trajectoryImplementation; }

protected:
    void CopyTrajectoryPart(Trajectory* copy) const;

private:
    static PropertyDescriptor s_properties[1];

    TrajectoryImpl m_trajectoryImplementation;
};

class TrackedObjectRemovedEvent : public Object {
    KV_REFLECTED_CLASS(TrackedObjectRemovedEvent)

public:
    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override {}

    ObjectID GetObjectID() const { return m_objectID; }
    void SetObjectID(ObjectID id) { m_objectID = id; }

private:
    static PropertyDescriptor s_properties[1];

    ObjectID m_objectID = 0;
};
