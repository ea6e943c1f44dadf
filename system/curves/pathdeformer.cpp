#include "system/curves/pathdeformer.h"

#include "anim/action.h"
#include "anim/actioncontext.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"
#include "kestle/file/binaryreadstream.h"
#include "system/curves/curvetables.h"
#include "system/math/matrix44.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Stated ids: stored data finds these members by them.
constexpr uint32_t kInputPositionID = 0x6ac97d31u;
constexpr uint32_t kInputOrientationID = 0x70f9c796u;
constexpr uint32_t kPointCountID = 0x4fb628d8u;
constexpr uint32_t kLoopingID = 0xa0cce0e4u;
constexpr uint32_t kRotationCorrectionID = 0x6e001dbcu;

// Positions closer than this in every lane count as the same place.
constexpr float kSamePlace = 0.001f;
// A referal motion smaller than this along an axis gives no progress on it.
constexpr float kNoMotion = 0.0005f;
// The flag the deformer passes to the displacement query.
constexpr uint32_t kDisplacementFlag = 1;

using CurveTables::kSaved;
using CurveTables::kSavedSet;
using CurveTables::WithLoader;

PathDeformer* AsDeformer(Object* object) { return static_cast<PathDeformer*>(object); }

void StoreTranslationFlags(Object* o, const void* v) { AsDeformer(o)->SetTranslationFlags(*static_cast<const uint8_t*>(v)); }
void StoreRotationFlags(Object* o, const void* v) { AsDeformer(o)->SetRotationFlags(*static_cast<const uint8_t*>(v)); }
void StoreLooping(Object* o, const void* v) { AsDeformer(o)->SetLooping(*static_cast<const bool*>(v)); }
void StoreRotationCorrection(Object* o, const void* v) {
    AsDeformer(o)->SetRotationCorrection(*static_cast<const bool*>(v));
}
void StorePointCount(Object* o, const void* v) { AsDeformer(o)->SetPointCount(*static_cast<const uint8_t*>(v)); }
void StoreReferalAction(Object* o, const void* v) { AsDeformer(o)->SetReferalAction(*static_cast<const Handle*>(v)); }
void StoreReferalEntity(Object* o, const void* v) { AsDeformer(o)->SetReferalEntity(*static_cast<const Handle*>(v)); }
void StoreZone(Object* o, const void* v) {
    AsDeformer(o)->SetCommunicationZone(*static_cast<const PathDeformerCommunicationZone*>(v));
}
void StoreSolverType(Object* o, const void* v) { AsDeformer(o)->SetSolverType(*static_cast<const int32_t*>(v)); }

constexpr EnumValue kTranslationValues[] = {
    {"USE_PATH_TRANSLATION", 0, Crc32::HashStringConst("USE_PATH_TRANSLATION")},
    {"USE_REFERAL_TRANSLATION", 1, Crc32::HashStringConst("USE_REFERAL_TRANSLATION")},
    {"USE_BLENDED_TRANSLATION", 2, Crc32::HashStringConst("USE_BLENDED_TRANSLATION")},
};
constexpr EnumValue kRotationValues[] = {
    {"USE_PATH_ROTATION", 0, Crc32::HashStringConst("USE_PATH_ROTATION")},
    {"USE_REFERAL_ROTATION", 1, Crc32::HashStringConst("USE_REFERAL_ROTATION")},
    {"USE_BLENDED_ROTATION", 2, Crc32::HashStringConst("USE_BLENDED_ROTATION")},
};
constexpr EnumValue kSolverTypeValues[] = {{"LINEAR_SOLVING", 0, Crc32::HashStringConst("LINEAR_SOLVING")}};
constexpr EnumDescriptor kTranslationEnum = {kTranslationValues, 3,
                                             Crc32::HashStringConst("PathDeformerSolverFlagsTranslation"),
                                             "PathDeformerSolverFlagsTranslation"};
constexpr EnumDescriptor kRotationEnum = {kRotationValues, 3, Crc32::HashStringConst("PathDeformerSolverFlagsRotation"),
                                          "PathDeformerSolverFlagsRotation"};
constexpr EnumDescriptor kSolverTypeEnum = {kSolverTypeValues, 1, Crc32::HashStringConst("PathDeformerSolverType"),
                                            "PathDeformerSolverType"};

bool SamePlace(const zefVector4& a, const zefVector4& b) {
    return zefVector4::AllLessEqual(zefVector4::Abs(zefVector4::Sub(a, b)), zefVector4::Splat(kSamePlace));
}

// The rotation that turns +y onto the direction from a to b; a's own rotation
// when the two lie in the same place.
zefQuaternion PathFrame(const PathDeformerPoints& a, const PathDeformerPoints& b) {
    if (SamePlace(a.m_position, b.m_position))
        return a.m_rotation;
    const zefVector4 along = zefVector4::Sub(b.m_position, a.m_position).GetNormalized();
    return zefQuaternion::FromTwoVectors(zefVector4::UnitY(), along);
}

} // namespace

PropertyDescriptor PathDeformerPoints::s_properties[3] = {
    {kSaved, Crc32::HashStringConst("Rotation"), 0, PropertyDescriptor::MakeTypeWord(kTypeQuaternion),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerPoints, m_rotation)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("Position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerPoints, m_position)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("Time"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerPoints, m_time)), nullptr, nullptr, 0},
};

PropertyDescriptor PathDeformerCommunicationZone::s_properties[5] = {
    {kSaved, Crc32::HashStringConst("InputTime"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerCommunicationZone, m_inputTime)), nullptr, nullptr, 0},
    {kSaved, kInputPositionID, 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerCommunicationZone, m_inputPosition)), nullptr, nullptr, 0},
    {kSaved, kInputOrientationID, 0, PropertyDescriptor::MakeTypeWord(kTypeQuaternion),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerCommunicationZone, m_inputOrientation)), nullptr, nullptr,
     0},
    {kSaved, Crc32::HashStringConst("OutputRotation"), 0, PropertyDescriptor::MakeTypeWord(kTypeQuaternion),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerCommunicationZone, m_outputRotation)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("OutputTransition"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformerCommunicationZone, m_outputTransition)), nullptr, nullptr,
     0},
};

PropertyDescriptor PathDeformer::s_properties[12] = {
    {kSavedSet, Crc32::HashStringConst("PathDeformerSolverFlagsTranslation"),
     Crc32::HashStringConst("PathDeformerSolverFlagsTranslation"), PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 2, 0),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_flags)) | (0u << 5), nullptr, &StoreTranslationFlags, 0},
    {kSavedSet, Crc32::HashStringConst("PathDeformerSolverFlagsRotation"),
     Crc32::HashStringConst("PathDeformerSolverFlagsRotation"), PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 2, 0),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_flags)) | (2u << 5), nullptr, &StoreRotationFlags, 0},
    {kSavedSet, kLoopingID, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_flags)) | (4u << 5), nullptr, &StoreLooping, 0},
    {kSavedSet, kRotationCorrectionID, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_flags)) | (5u << 5), nullptr, &StoreRotationCorrection,
     0},
    {kSaved, Crc32::HashStringConst("DisplayInGlobal"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_displayInGlobal)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("PathDeformerPoints"), PathDeformerPoints::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeObject, PathDeformer::kMaxPoints),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_points)), nullptr, nullptr, 0},
    {kSavedSet, kPointCountID, 0, PropertyDescriptor::MakeTypeWord(kTypeU8),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_pointCount)), nullptr, &StorePointCount, 0},
    {kSavedSet, Crc32::HashStringConst("ReferalAction"), Action::kClassID, PropertyDescriptor::MakeTypeWord(kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_referalAction)), nullptr, &StoreReferalAction, 0},
    {kSaved, Crc32::HashStringConst("ReferalBlendFactors"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_referalBlendFactors)), nullptr, nullptr, 0},
    {kSavedSet, Crc32::HashStringConst("ReferalEntity"), Entity::kClassID, PropertyDescriptor::MakeTypeWord(kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_referalEntity)), nullptr, &StoreReferalEntity, 0},
    {kSavedSet, Crc32::HashStringConst("PathDeformerCommunicationZone"), PathDeformerCommunicationZone::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_zone)), nullptr, &StoreZone, 0},
    {kSavedSet, Crc32::HashStringConst("PathDeformerSolverType"), Crc32::HashStringConst("PathDeformerSolverType"),
     PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(PathDeformer, m_solverType)), nullptr, &StoreSolverType, 0},
};

constinit ClassDescriptor PathDeformerPoints::s_classDescriptor = WithLoader(
    Engine::DescribeValueClass<PathDeformerPoints>("PathDeformerPoints", 0, PathDeformerPoints::s_properties, 3),
    &PathDeformerPoints::LoadBinary);
constinit ClassDescriptor PathDeformerCommunicationZone::s_classDescriptor =
    WithLoader(Engine::DescribeValueClass<PathDeformerCommunicationZone>("PathDeformerCommunicationZone", 0,
                                                                         PathDeformerCommunicationZone::s_properties, 5),
               &PathDeformerCommunicationZone::LoadBinary);
constinit ClassDescriptor PathDeformer::s_classDescriptor =
    Engine::DescribeClass<PathDeformer>("PathDeformer", Object::kClassID, 0, PathDeformer::s_properties, 12);

void PathDeformerPoints::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void PathDeformerCommunicationZone::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void PathDeformer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterPathDeformerClasses() {
    ClassManager::RegisterEnum(&kTranslationEnum, true);
    ClassManager::RegisterEnum(&kRotationEnum, true);
    ClassManager::RegisterEnum(&kSolverTypeEnum, true);
    PathDeformerPoints::RegisterClass();
    PathDeformerCommunicationZone::RegisterClass();
    PathDeformer::RegisterClass();
}

void PathDeformerPoints::LoadBinary(void* object, BinaryReadStream* stream) {
    zefQuaternion rotation;
    zefVector4 position;
    float time = 0.0f;
    if (!stream->ReadValue(rotation) || !stream->ReadValue(position) || !stream->ReadValue(time))
        return;
    PathDeformerPoints* point = static_cast<PathDeformerPoints*>(object);
    point->m_rotation = rotation;
    point->m_position = position;
    point->m_time = time;
}

void PathDeformerCommunicationZone::LoadBinary(void* object, BinaryReadStream* stream) {
    float time = 0.0f;
    zefVector4 inputPosition, outputTransition;
    zefQuaternion inputOrientation, outputRotation;
    if (!stream->ReadValue(time) || !stream->ReadValue(inputPosition) || !stream->ReadValue(inputOrientation) ||
        !stream->ReadValue(outputRotation) || !stream->ReadValue(outputTransition))
        return;
    PathDeformerCommunicationZone* zone = static_cast<PathDeformerCommunicationZone*>(object);
    zone->m_inputTime = time;
    zone->m_inputPosition = inputPosition;
    zone->m_inputOrientation = inputOrientation;
    zone->m_outputRotation = outputRotation;
    zone->m_outputTransition = outputTransition;
}

PathDeformer::PathDeformer()
    : m_points{}, m_zone{}, m_correction(zefQuaternion::Identity()), m_referalMotion(Transform::Identity()),
      m_pathKeys{Transform::Identity(), Transform::Identity()} {}

PathDeformer::~PathDeformer() {
    m_referalAction.Release();
    m_referalEntity.Release();
    m_referalBlendFactors.DestroyAll();
}

Object* PathDeformer::Clone(Object* destination) const {
    PathDeformer* copy = static_cast<PathDeformer*>(destination);
    if (!copy) {
        copy = static_cast<PathDeformer*>(Engine::CreateInstance<PathDeformer>(0, nullptr));
        if (!copy)
            return nullptr;
    }
    Engine::Initializer::RecordPointer(this, copy);
    for (uint32_t i = 0; i < kMaxPoints; ++i)
        copy->m_points[i] = m_points[i];
    copy->m_pointCount = m_pointCount;
    Engine::Initializer::AssignHandle(&copy->m_referalAction, m_referalAction);
    Engine::Initializer::AssignHandle(&copy->m_referalEntity, m_referalEntity);
    copy->m_referalBlendFactors.AssignCopy(m_referalBlendFactors);
    copy->m_zone = m_zone;
    copy->m_solverType = m_solverType;
    // A clone keeps its modes: solver flags, Looping, RotationCorrection and DisplayInGlobal.
    copy->m_flags = m_flags;
    copy->m_displayInGlobal = m_displayInGlobal;
    copy->m_dirty = true;
    return copy;
}

void PathDeformer::SetReferalAction(const Handle& action) {
    m_referalAction = action;
    m_dirty = true;
}
void PathDeformer::SetReferalEntity(const Handle& entity) {
    m_referalEntity = entity;
    m_dirty = true;
}
void PathDeformer::SetReferalBlendFactor(uint32_t index, float factor) {
    if (index < m_referalBlendFactors.GetSize())
        m_referalBlendFactors[index] = factor;
    m_dirty = true;
}
bool PathDeformer::AppendReferalBlendFactor(float factor) {
    const uint32_t size = m_referalBlendFactors.GetSize();
    m_dirty = true;
    return m_referalBlendFactors.PushBack(factor) != size;
}
void PathDeformer::SetSolverType(int32_t type) {
    m_solverType = type;
    m_dirty = true;
}
void PathDeformer::SetPoint(uint32_t index, const PathDeformerPoints& point) {
    if (index < kMaxPoints)
        m_points[index] = point;
    m_dirty = true;
}
void PathDeformer::SetCommunicationZone(const PathDeformerCommunicationZone& zone) {
    m_zone = zone;
    m_dirty = true;
}
void PathDeformer::SetPointCount(uint8_t count) {
    m_pointCount = count;
    m_dirty = true;
}
void PathDeformer::SetTranslationFlags(uint8_t mode) {
    m_flags = uint8_t((m_flags & ~kTranslationMask) | (mode & kTranslationMask));
    m_dirty = true;
}
void PathDeformer::SetRotationFlags(uint8_t mode) {
    m_flags = uint8_t((m_flags & ~kRotationMask) | ((mode << kRotationShift) & kRotationMask));
    m_dirty = true;
}
void PathDeformer::SetLooping(bool looping) {
    m_flags = looping ? uint8_t(m_flags | kLooping) : uint8_t(m_flags & ~kLooping);
    m_dirty = true;
}
void PathDeformer::SetRotationCorrection(bool correction) {
    m_flags = correction ? uint8_t(m_flags | kRotationCorrection) : uint8_t(m_flags & ~kRotationCorrection);
    m_dirty = true;
}

Action* PathDeformer::ResolveAction() const {
    ManagedObject* object = m_referalAction.Get();
    return object && object->IsKindOf(Action::GetStaticClassDescriptor()) ? static_cast<Action*>(object) : nullptr;
}

Entity* PathDeformer::ResolveEntity() const {
    ManagedObject* object = m_referalEntity.Get();
    return object && object->IsKindOf(Entity::GetStaticClassDescriptor()) ? static_cast<Entity*>(object) : nullptr;
}

bool PathDeformer::QueryDisplacement(float endRatio, zefMatrix44* out) const {
    const Action* action = ResolveAction();
    const Entity* entity = ResolveEntity();
    if (!action || !entity)
        return false;
    const ActionContext* context = ActionContext::OfEntity(entity);
    action->ComputeRootDisplacement(out, Action::kRootDisplacementKey, context, nullptr, m_referalBlendFactors, 0.0f,
                                    endRatio, kDisplacementFlag);
    return true;
}

bool PathDeformer::CanSample() const {
    const uint32_t n = UsedPoints();
    return n != 0 && std::fabs(m_points[n - 1].m_time) > kMinimumLastTime;
}

bool PathDeformer::Update() {
    if (!CanSample())
        return false;
    if (InReferalModes() && (!ResolveAction() || !ResolveEntity() || m_referalBlendFactors.IsEmpty()))
        return false;
    if (m_dirty) {
        Setup();
        m_dirty = false;
    }
    zefVector4 position;
    zefQuaternion rotation;
    if (!SampleAt(m_zone.m_inputTime, &position, &rotation))
        return false;
    m_zone.m_outputTransition = position;
    m_zone.m_outputRotation = rotation;
    return true;
}

void PathDeformer::Setup() {
    const uint32_t n = UsedPoints();
    if (n == 0)
        return;
    const PathDeformerPoints& first = m_points[0];
    const PathDeformerPoints& last = m_points[n - 1];
    const zefQuaternion d = PathFrame(first, last);
    if (HasRotationCorrection())
        m_correction = zefQuaternion::Multiply(d, zefQuaternion::Conjugate(first.m_rotation));
    if (!InReferalModes())
        return;
    zefMatrix44 motion;
    if (!QueryDisplacement(1.0f, &motion))
        return;
    m_referalMotion.position = motion.GetTranslation();
    m_referalMotion.rotation = zefQuaternion::FromMatrix(motion);
    const zefQuaternion inverse = zefQuaternion::Conjugate(d);
    m_pathKeys[0] = Transform::Identity();
    for (uint32_t k = 1; k < n; ++k) {
        m_pathKeys[k].position =
            zefQuaternion::RotateVector(inverse, zefVector4::Sub(m_points[k].m_position, m_points[k - 1].m_position));
        m_pathKeys[k].rotation = zefQuaternion::Multiply(inverse, m_points[k].m_rotation).GetNormalized();
    }
}

bool PathDeformer::SampleAt(float time, zefVector4* position, zefQuaternion* rotation) const {
    if (!CanSample())
        return false;
    const uint32_t n = UsedPoints();
    const float lastTime = m_points[n - 1].m_time;
    if (IsLooping()) {
        // Wrapping a negative period would never end.
        if (lastTime < 0.0f)
            return false;
        // One remainder instead of repeated subtraction: the time grows without
        // bound, and t - T stops changing t once T is below t's precision.
        if (time > lastTime) {
            double r = std::fmod(double(time), double(lastTime));
            if (r == 0.0)
                r = lastTime;
            time = float(r);
        }
    } else {
        if (m_points[0].m_time >= time)
            time = m_points[0].m_time;
        if (time >= lastTime)
            time = lastTime;
    }
    if (m_solverType != LINEAR_SOLVING)
        return false;
    return Sample(time, position, rotation);
}

bool PathDeformer::Sample(float time, zefVector4* position, zefQuaternion* rotation) const {
    const uint32_t n = UsedPoints();
    if (n == 0)
        return false;
    uint32_t i = n - 1;
    for (uint32_t k = 0; k < n; ++k) {
        if (time <= m_points[k].m_time) {
            i = k;
            break;
        }
    }
    if (i > 0)
        --i;
    // With one point the second, unused point closes the segment; the array holds two.
    const PathDeformerPoints& a = m_points[i];
    const PathDeformerPoints& b = m_points[i + 1 < kMaxPoints ? i + 1 : i];
    const double span = double(b.m_time) - double(a.m_time);
    // Equal times give no segment to run along: the start of it.
    const float u = span != 0.0 ? float((double(time) - double(a.m_time)) / span) : 0.0f;

    const uint8_t translationMode = GetTranslationFlags();
    const uint8_t rotationMode = GetRotationFlags();
    zefVector4 p = zefVector4::MulAdd(zefVector4::Sub(b.m_position, a.m_position), zefVector4::Splat(u), a.m_position);
    zefQuaternion q = zefQuaternion::InterpolateScalar(a.m_rotation, b.m_rotation, u);

    if (InReferalModes()) {
        zefMatrix44 m;
        if (!QueryDisplacement(u, &m))
            return false;
        const zefQuaternion dq = zefQuaternion::FromMatrix(m);
        const zefVector4 dp = m.GetTranslation();
        const zefQuaternion s = PathFrame(a, b);
        // A channel in path mode keeps its path value.
        if (translationMode == USE_REFERAL_TRANSLATION) {
            p = zefVector4::Add(a.m_position, zefQuaternion::RotateVector(a.m_rotation, zefVector4::Negate(dp)));
        } else if (translationMode == USE_BLENDED_TRANSLATION) {
            const zefVector4& motion = m_referalMotion.position;
            const zefVector4& end = m_pathKeys[n - 1].position;
            zefVector4 v = zefVector4::Zero();
            for (int axis = 0; axis < 3; ++axis) {
                const float total = motion.GetComponent(axis);
                if (std::fabs(total) > kNoMotion)
                    *v.ComponentAddress(axis) =
                        float(double(dp.GetComponent(axis)) / double(total) * double(end.GetComponent(axis)));
            }
            p = zefVector4::Add(a.m_position, zefQuaternion::RotateVector(s, v));
        }
        if (rotationMode == USE_REFERAL_ROTATION)
            q = zefQuaternion::Multiply(a.m_rotation, dq).GetNormalized();
        else if (rotationMode == USE_BLENDED_ROTATION)
            q = zefQuaternion::Multiply(s, dq).GetNormalized();
        if (HasRotationCorrection()) {
            zefQuaternion c = m_correction;
            if (m_points[n - 1].m_time > 0.0f)
                c = zefQuaternion::InterpolateScalar(zefQuaternion::Identity(), m_correction, u);
            q = zefQuaternion::Multiply(q, c);
        }
    }
    *position = p;
    *rotation = q;
    return true;
}
