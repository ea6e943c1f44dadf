#include "system/curves/trajectorypoint.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "system/curves/arrayload.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"
#include "system/curves/trajectoryimpl.h"

#include <cmath>
#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

template <typename T>
void Read(const Object* object, void* value, T (TrajectoryPoint::*get)() const) {
    *static_cast<T*>(value) = (static_cast<const TrajectoryPoint*>(object)->*get)();
}

constexpr uint32_t kSavedGetSet =
    PropertyDescriptor::kSaved | PropertyDescriptor::kHasGetter | PropertyDescriptor::kHasSetter;

} // namespace

PropertyDescriptor TrajectoryPoint::s_properties[11] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("UseEntity"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBool), PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_useEntity)),
     nullptr,
     [](Object* o, const void* v) { static_cast<TrajectoryPoint*>(o)->SetUseEntity(*static_cast<const bool*>(v)); }, 0},
    {kSavedGetSet, Crc32::HashStringConst("Position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_position)),
     [](const Object* o, void* v) { Read(o, v, &TrajectoryPoint::GetPosition); },
     [](Object* o, const void* v) { static_cast<TrajectoryPoint*>(o)->SetPosition(*static_cast<const zefVector4*>(v)); },
     0},
    {kSavedGetSet, Crc32::HashStringConst("Orientation"), 0, PropertyDescriptor::MakeTypeWord(kTypeQuaternion),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_orientation)),
     [](const Object* o, void* v) { Read(o, v, &TrajectoryPoint::GetOrientation); },
     [](Object* o, const void* v) {
         static_cast<TrajectoryPoint*>(o)->SetOrientation(*static_cast<const zefQuaternion*>(v));
     },
     0},
    {kSavedGetSet, Crc32::HashStringConst("ControlPoint1"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_controlPoint1)),
     [](const Object* o, void* v) { Read(o, v, &TrajectoryPoint::GetControlPoint1); },
     [](Object* o, const void* v) {
         static_cast<TrajectoryPoint*>(o)->SetControlPoint1(*static_cast<const zefVector4*>(v));
     },
     0},
    {kSavedGetSet, Crc32::HashStringConst("ControlPoint2"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_controlPoint2)),
     [](const Object* o, void* v) { Read(o, v, &TrajectoryPoint::GetControlPoint2); },
     [](Object* o, const void* v) {
         static_cast<TrajectoryPoint*>(o)->SetControlPoint2(*static_cast<const zefVector4*>(v));
     },
     0},
    {kSavedGetSet, Crc32::HashStringConst("LocalMatrix"), 0, PropertyDescriptor::MakeTypeWord(kTypeMatrix44),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_localMatrix)),
     [](const Object* o, void* v) { Read(o, v, &TrajectoryPoint::GetLocalMatrix); },
     [](Object* o, const void* v) {
         static_cast<TrajectoryPoint*>(o)->SetLocalMatrix(*static_cast<const zefMatrix44*>(v));
     },
     0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("ReferenceEntity"),
     Entity::kClassID, PropertyDescriptor::MakeTypeWord(kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_referenceEntity)), nullptr,
     [](Object* o, const void* v) {
         static_cast<TrajectoryPoint*>(o)->SetReferenceEntity(*static_cast<const Handle*>(v));
     },
     0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("LockControlPointX"), 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_lockControlPointX)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("LinkedPathPoints"), TrajectoryPoint::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_linkedPathPoints)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("LinkedTrajectories"), TrajectoryImpl::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_linkedTrajectories)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Owner"), TrajectoryImpl::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryPoint, m_owner)), nullptr, nullptr, 0},
};

constinit ClassDescriptor TrajectoryPoint::s_classDescriptor = Engine::DescribeClass<TrajectoryPoint>(
    "TrajectoryPoint", ManagedObject::kClassID, 0, TrajectoryPoint::s_properties, 11);

void TrajectoryPoint::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

TrajectoryPoint::TrajectoryPoint()
    : m_position(zefVector4::Zero()),
      m_orientation(zefQuaternion::Identity()),
      m_controlPoint1(zefVector4::Zero()),
      m_controlPoint2(zefVector4::Zero()),
      m_localMatrix(*zefMatrix44::Identity()) {}

// Storage that the point does not own (a load block) is left to its owner by the arrays themselves.
TrajectoryPoint::~TrajectoryPoint() = default;

Object* TrajectoryPoint::Clone(Object* destination) const {
    TrajectoryPoint* copy = destination
                                ? static_cast<TrajectoryPoint*>(destination)
                                : static_cast<TrajectoryPoint*>(Engine::CreateInstance<TrajectoryPoint>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->m_useEntity = m_useEntity;
    copy->m_position = m_position;
    copy->m_orientation = m_orientation;
    copy->m_controlPoint1 = m_controlPoint1;
    copy->m_controlPoint2 = m_controlPoint2;
    copy->m_localMatrix = m_localMatrix;
    Engine::Initializer::AssignHandle(&copy->m_referenceEntity, m_referenceEntity);
    copy->m_lockControlPointX = m_lockControlPointX;
    const uint32_t count = m_linkedTrajectories.GetSize();
    copy->m_linkedTrajectories.DestroyAll();
    if (count && copy->m_linkedTrajectories.ResizeFill(count, nullptr)) {
        for (uint32_t i = 0; i < count; ++i)
            Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_linkedTrajectories[i]),
                                                 m_linkedTrajectories[i], false);
    }
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_owner), m_owner, false);
    // A copy starts with no linked points.
    copy->m_linkedPathPoints.DestroyAll();
    return copy;
}

void TrajectoryPoint::LoadBinary(BinaryReadStream* readStream) {
    ManagedObject::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint8_t useEntity = 0, lockX = 0;
    zefVector4 position, orientation, handle1, handle2;
    zefMatrix44 local;
    // The values are taken as stored: the data keeps LocalMatrix and Position/Orientation in step.
    if (!stream->ReadValue(useEntity) || !stream->ReadValue(position) || !stream->ReadValue(orientation) ||
        !stream->ReadValue(handle1) || !stream->ReadValue(handle2) || !stream->ReadValue(local))
        return;
    Handle entity;
    uint32_t count = 0;
    if (!stream->ReadHandle(&entity) || !stream->ReadValue(lockX) || !CurvesLoad::ReadCount(stream, 5, &count))
        return;
    if (!CurvesLoad::SizeArray(stream, &m_linkedPathPoints, count, s_properties[8].flags, Handle()))
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (!stream->ReadHandle(&m_linkedPathPoints[i]))
            return;
    m_useEntity = useEntity != 0;
    m_position = position;
    m_orientation = zefQuaternion::FromVector(orientation);
    m_controlPoint1 = handle1;
    m_controlPoint2 = handle2;
    m_localMatrix = local;
    m_referenceEntity = entity;
    m_lockControlPointX = lockX != 0;
}

const Entity* TrajectoryPoint::FollowedEntity() const {
    if (!m_useEntity)
        return nullptr;
    ManagedObject* object = m_referenceEntity.Get();
    if (!object || !object->IsKindOf(Entity::GetStaticClassDescriptor()))
        return nullptr;
    return static_cast<const Entity*>(object);
}

bool TrajectoryPoint::IsFollowingEntity() const { return FollowedEntity() != nullptr; }

const zefMatrix44& TrajectoryPoint::OwnerWorldMatrix() const {
    return m_owner ? m_owner->GetWorldMatrix() : *zefMatrix44::Identity();
}

zefVector4 TrajectoryPoint::GetPosition() const {
    if (IsFollowingEntity())
        return GetLocalMatrix().GetTranslation();
    return m_position;
}

zefQuaternion TrajectoryPoint::GetOrientation() const {
    if (IsFollowingEntity())
        return zefQuaternion::FromMatrix(GetLocalMatrix());
    return m_orientation;
}

zefMatrix44 TrajectoryPoint::GetLocalMatrix() const {
    const Entity* entity = FollowedEntity();
    if (!entity)
        return m_localMatrix;
    zefMatrix44 world;
    zefQuaternion::ToMatrix(&world, entity->GetRotation());
    world.row[3] = zefVector4::Add(entity->GetPosition(), zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f));
    zefMatrix44 inverse;
    if (!OwnerWorldMatrix().GetInverse(&inverse))
        inverse = *zefMatrix44::Identity();
    zefMatrix44 local;
    zefMatrix44::Multiply(&local, inverse, world);
    return local;
}

void TrajectoryPoint::SetLocalMatrix(const zefMatrix44& matrix) {
    m_localMatrix = matrix;
    m_position = matrix.GetTranslation();
    m_orientation = zefQuaternion::FromMatrix(matrix);
}

void TrajectoryPoint::SetPosition(const zefVector4& position) {
    zefMatrix44 matrix = m_localMatrix;
    matrix.row[3] = zefVector4::Set(position.x, position.y, position.z, 1.0f);
    SetLocalMatrix(matrix);
}

void TrajectoryPoint::SetOrientation(const zefQuaternion& orientation) {
    m_orientation = orientation;
    zefMatrix44 matrix;
    zefQuaternion::ToMatrix(&matrix, orientation);
    matrix.row[3] = zefVector4::Set(m_position.x, m_position.y, m_position.z, 1.0f);
    SetLocalMatrix(matrix);
}

void TrajectoryPoint::RebuildLocalMatrix() {
    zefMatrix44 matrix;
    zefQuaternion::ToMatrix(&matrix, m_orientation);
    matrix.row[3] = zefVector4::Set(m_position.x, m_position.y, m_position.z, 1.0f);
    SetLocalMatrix(matrix);
}

zefVector4 TrajectoryPoint::HandleOffset(const zefVector4& point) const {
    zefVector4 offset = zefVector4::Sub(point, m_position);
    if (m_lockControlPointX)
        offset.x = 0.0f;
    return offset;
}

void TrajectoryPoint::GetWorldPositionOrientation(zefVector4* position, zefQuaternion* orientation) const {
    if (const Entity* entity = FollowedEntity()) {
        *position = entity->GetPosition();
        *orientation = entity->GetRotation();
        return;
    }
    zefMatrix44 world;
    zefMatrix44::Multiply(&world, OwnerWorldMatrix(), m_localMatrix);
    *position = world.GetTranslation();
    zefQuaternion q = zefQuaternion::FromMatrix(world);
    const float length = std::sqrt(zefQuaternion::Dot(q, q));
    if (length > 0.0f)
        q = zefQuaternion::Set(q.x / length, q.y / length, q.z / length, q.w / length);
    *orientation = q;
}
