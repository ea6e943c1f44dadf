#include "system/curves/trajectorymodifier.h"

#include "camera/cameramath.h"
#include "camera/camerastate.h"
#include "camera/cameratrajectory.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "system/curves/arrayload.h"
#include "system/curves/trajectory.h"
#include "system/curves/trajectorymath.h"

#include <cmath>
#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using TrajectoryMath::kTiny;

constexpr EnumValue kOrientationTypeValues[] = {
    {"OT_UsePointsOrientations", TrajectoryModifier::OT_UsePointsOrientations,
     Crc32::HashStringConst("OT_UsePointsOrientations")},
    {"OT_OrientTowardsTarget", TrajectoryModifier::OT_OrientTowardsTarget, Crc32::HashStringConst("OT_OrientTowardsTarget")},
    {"OT_UsePointsTangents", TrajectoryModifier::OT_UsePointsTangents, Crc32::HashStringConst("OT_UsePointsTangents")},
    {"OT_OrientTowardsSplineOffset", TrajectoryModifier::OT_OrientTowardsSplineOffset,
     Crc32::HashStringConst("OT_OrientTowardsSplineOffset")},
    {"OT_UsePointsOrientationsAndTarget", TrajectoryModifier::OT_UsePointsOrientationsAndTarget,
     Crc32::HashStringConst("OT_UsePointsOrientationsAndTarget")},
};

zefQuaternion LookAt(const zefVector4& from, const zefVector4& to, const zefVector4& up) {
    zefQuaternion q;
    LookAtRotation(&q, from, to, up);
    return q;
}

} // namespace

constexpr EnumDescriptor TrajectoryModifier::kOrientationTypeEnum = {
    kOrientationTypeValues, 5, Crc32::HashStringConst("TrajectoryModifier::OrientationType"),
    "TrajectoryModifier::OrientationType"};

PropertyDescriptor TrajectoryModifier::s_properties[5] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("OrientationType"),
     Crc32::HashStringConst("TrajectoryModifier::OrientationType"), PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryModifier, m_orientationType)), nullptr,
     [](Object* o, const void* v) {
         static_cast<TrajectoryModifier*>(o)->SetOrientationType(*static_cast<const int32_t*>(v));
     },
     0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("TargetDampingMethod"), SpringDampingMethod::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryModifier, m_targetDampingMethod)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("OrientationPositionOffset"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryModifier, m_orientationPositionOffset)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("UsePointsUpVector"), 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryModifier, m_usePointsUpVector)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("OrientationTargetBlend"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryModifier, m_orientationTargetBlend)), nullptr, nullptr, 0},
};

constinit ClassDescriptor TrajectoryModifier::s_classDescriptor = Engine::DescribeClass<TrajectoryModifier>(
    "TrajectoryModifier", CameraModifier::kClassID, 0, TrajectoryModifier::s_properties, 5,
    &TrajectoryModifier::kOrientationTypeEnum, 1);

void TrajectoryModifier::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

TrajectoryModifier::TrajectoryModifier() = default;

Object* TrajectoryModifier::Clone(Object* destination) const {
    TrajectoryModifier* copy =
        destination ? static_cast<TrajectoryModifier*>(destination)
                    : static_cast<TrajectoryModifier*>(Engine::CreateInstance<TrajectoryModifier>(0, nullptr));
    if (!copy)
        return nullptr;
    CopyModifierPart(copy);
    copy->m_orientationType = m_orientationType;
    m_targetDampingMethod.Clone(&copy->m_targetDampingMethod);
    copy->m_orientationPositionOffset = m_orientationPositionOffset;
    copy->m_usePointsUpVector = m_usePointsUpVector;
    copy->m_orientationTargetBlend = m_orientationTargetBlend;
    // The copy's damped target stays unbound until its activation.
    copy->m_needsReset = true;
    return copy;
}

namespace {
// The modifier's post-load step: nothing to do, but derived loads replace it in place.
void ModifierLoaded(void*) {}
constexpr uint32_t kModifierInitializerTable = 0;
} // namespace

void TrajectoryModifier::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint16_t counts[InitializerTable::kSubTables];
    stream->GetInitializerCounts(counts);
    CameraModifier::LoadBinary(stream);
    if (stream->Failed() || !stream->AddInitializer(this, &ModifierLoaded, &kModifierInitializerTable, counts))
        return;
    int32_t type = 0;
    if (!stream->ReadValue(type) ||
        !CurvesLoad::ReadIdAndBody(stream, SpringDampingMethod::GetStaticClassDescriptor(), &m_targetDampingMethod))
        return;
    float offset = 0.0f, blend = 0.0f;
    uint8_t usePointsUp = 0;
    if (!stream->ReadValue(offset) || !stream->ReadValue(usePointsUp) || !stream->ReadValue(blend))
        return;
    m_orientationType = type;
    m_orientationPositionOffset = offset;
    m_usePointsUpVector = usePointsUp != 0;
    m_orientationTargetBlend = blend;
    m_needsReset = true;
}

void TrajectoryModifier::Detach() {
    m_targetDampingMethod.Detach();
    CameraModifier::Detach();
}

void TrajectoryModifier::Activate(uintptr_t) {
    m_dampedTarget.SetDampingMethod(&m_targetDampingMethod);
    m_needsReset = true;
}

void TrajectoryModifier::SetOrientationType(int32_t type) {
    m_orientationType = type;
    m_needsReset = true;
}

void TrajectoryModifier::Apply(CameraState* state) {
    zefVector4 target = state->Target;
    zefQuaternion orientation = zefQuaternion::Identity();
    zefVector4 position = zefVector4::Zero();
    zefVector4 tangent = zefVector4::Zero();
    const float param = state->TrajectoryParameter;
    Trajectory* trajectory = state->TrajectoryComponent;
    if (trajectory) {
        state->PathLength = trajectory->GetLength();
        trajectory->Evaluate(&position, &orientation, param, &tangent);
        if (trajectory->IsKindOf(CameraTrajectory::GetStaticClassDescriptor())) {
            zefVector4 a = zefVector4::Zero(), b = zefVector4::Zero();
            if (static_cast<CameraTrajectory*>(trajectory)->GetSettingsAt(param, &state->Settings, &a, &b))
                target = zefVector4::Add(a, b);
        }
    }
    const zefVector4 up =
        m_usePointsUpVector ? zefQuaternion::RotateVector(orientation, zefVector4::UnitZ()) : zefVector4::UnitZ();

    switch (m_orientationType) {
    case OT_OrientTowardsTarget:
    case OT_UsePointsOrientationsAndTarget: {
        if (m_needsReset) {
            m_dampedTarget.Reset(target, target);
            m_needsReset = false;
        } else {
            m_dampedTarget.SetTarget(target);
            target = m_dampedTarget.Update();
        }
        const zefQuaternion look = LookAt(position, target, up);
        orientation = m_orientationType == OT_OrientTowardsTarget
                          ? look
                          : zefQuaternion::Slerp(orientation, look, m_orientationTargetBlend);
        break;
    }
    case OT_UsePointsTangents:
        orientation = LookAt(position, zefVector4::Add(position, tangent), up);
        break;
    case OT_OrientTowardsSplineOffset:
        if (trajectory && std::fabs(m_orientationPositionOffset) > kTiny) {
            const float length = state->PathLength;
            float t = std::fabs(length) > kTiny ? param + m_orientationPositionOffset / length : param;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            zefVector4 ahead = position;
            zefQuaternion scratch = orientation;
            trajectory->Evaluate(&ahead, &scratch, t, nullptr);
            orientation = LookAt(position, ahead, up);
        }
        break;
    default:
        break;
    }

    zefVector4 forward = zefQuaternion::RotateVector(orientation, zefVector4::UnitY());
    forward.w = 0.0f;
    forward.NormalizeIfNonZero();
    const float horizontal = zefVector4::Cross3(zefVector4::UnitZ(), forward).Length3();
    zefVector4 offset = zefVector4::Sub(target, position);
    offset.w = 0.0f;
    const float distance = offset.Length3();
    // Keeps the target's horizontal distance while moving it onto the view line;
    // a vertical view has no horizontal part and keeps the target as it is.
    const zefVector4 newTarget =
        horizontal <= kTiny ? target : zefVector4::Add(position, zefVector4::GetScaled(forward, distance / horizontal));
    state->Target = newTarget;
    zefVector4 toCamera = zefVector4::Sub(position, newTarget);
    toCamera.w = 0.0f;
    state->TargetToCamera = toCamera.Length3() <= 0.001f ? zefVector4::Zero() : toCamera.GetNormalized();
    state->Position = position;
    state->Orientation = orientation;
}
