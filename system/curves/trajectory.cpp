#include "system/curves/trajectory.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/world/hierarchy.h"
#include "system/curves/arrayload.h"
#include "system/curves/trajectorypoint.h"

#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

PropertyDescriptor Trajectory::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("TrajectoryImplementation"), TrajectoryImpl::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(Trajectory, m_trajectoryImplementation)), nullptr, nullptr, 0},
};

PropertyDescriptor TrackedObjectRemovedEvent::s_properties[1] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("ObjectID"), 0, PropertyDescriptor::MakeTypeWord(kTypeObjectID),
     PropertyDescriptor::MakeLocation(offsetof(TrackedObjectRemovedEvent, m_objectID)), nullptr, nullptr, 0},
};

constinit ClassDescriptor Trajectory::s_classDescriptor =
    Engine::DescribeClass<Trajectory>("Trajectory", Component::kClassID, 0, Trajectory::s_properties, 1);
constinit ClassDescriptor TrackedObjectRemovedEvent::s_classDescriptor =
    Engine::DescribeClass<TrackedObjectRemovedEvent>("TrackedObjectRemovedEvent", Object::kClassID, 0,
                                                     TrackedObjectRemovedEvent::s_properties, 1);

void Trajectory::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void TrackedObjectRemovedEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Trajectory::Trajectory() {
    m_trajectoryImplementation.SetTrajectoryBlendType(Linear);
    m_trajectoryImplementation.SetOrientationInterpolationType(TrajectoryImpl::OIT_Linear);
}

Object* Trajectory::Clone(Object* destination) const {
    Trajectory* copy = destination ? static_cast<Trajectory*>(destination)
                                   : static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
    if (copy)
        CopyTrajectoryPart(copy);
    return copy;
}

void Trajectory::CopyTrajectoryPart(Trajectory* copy) const {
    CopyComponentPart(copy);
    m_trajectoryImplementation.Clone(&copy->m_trajectoryImplementation);
}

void Trajectory::LoadBinary(BinaryReadStream* stream) {
    Component::LoadBinary(stream);
    CurvesLoad::ReadIdAndBody(static_cast<BinaryStream*>(stream), TrajectoryImpl::GetStaticClassDescriptor(),
                              &m_trajectoryImplementation);
}

void Trajectory::Detach() {
    m_trajectoryImplementation.Detach();
    Component::Detach();
}

void Trajectory::GetUpdateLists(SmallArray<int32_t>* lists) const { lists->PushBack(kUpdateList); }

void Trajectory::NotifyActivation() {
    Component::NotifyActivation();
    m_trajectoryImplementation.RebuildPointMatrices();
}

void Trajectory::OnTransformUpdate(const zefMatrix44*) {
    const Entity* owner = GetOwner();
    m_trajectoryImplementation.SetWorldMatrix(owner ? owner->GetWorldMatrix() : *zefMatrix44::Identity());
    m_trajectoryImplementation.Update();
}

bool Trajectory::GetBoundingVolume(BoundingVolume* volume) const {
    return m_trajectoryImplementation.GetBoundingBox(volume);
}

bool Trajectory::Evaluate(zefVector4* position, zefQuaternion* orientation, float param, zefVector4* tangent) const {
    return m_trajectoryImplementation.Evaluate(position, orientation, param, tangent);
}

bool Trajectory::GetPointPosition(uint32_t index, zefVector4* position) const {
    const TrajectoryPoint* point =
        index < m_trajectoryImplementation.GetPointCount() ? m_trajectoryImplementation.GetPoint(index) : nullptr;
    if (!point) {
        *position = zefVector4::Zero();
        return false;
    }
    const zefVector4 base = GetOwner() ? GetOwner()->GetPosition() : zefVector4::Zero();
    *position = zefVector4::Add(base, point->GetPosition());
    return true;
}

float Trajectory::GetLength() const { return m_trajectoryImplementation.GetLength(); }

void TrackedObjectRemovedEvent::LoadBinary(BinaryReadStream* stream) {
    uint32_t id = 0;
    if (stream->ReadValue(id))
        m_objectID = id;
}

Object* TrackedObjectRemovedEvent::Clone(Object* destination) const {
    TrackedObjectRemovedEvent* copy =
        destination ? static_cast<TrackedObjectRemovedEvent*>(destination)
                    : static_cast<TrackedObjectRemovedEvent*>(Engine::CreateInstance<TrackedObjectRemovedEvent>(0, nullptr));
    if (copy)
        copy->m_objectID = m_objectID;
    return copy;
}
