#include "system/curves/trajectoryimpl.h"

#include "camera/cameramath.h"
#include "engine/world/boundingvolume.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "system/curves/arrayload.h"
#include "system/curves/trajectoryiterator.h"
#include "system/curves/trajectorymath.h"
#include "system/curves/trajectorypoint.h"
#include "system/curves/trajectorysegment.h"

#include <cmath>
#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using TrajectoryMath::kTiny;
using TrajectoryMath::Clamp01;
using TrajectoryMath::Normalised;
constexpr float kLargestFloat = 3.4028235e38f;

zefVector4 SightPoint(const TrajectoryPoint* p) {
    return zefVector4::Add(p->GetPosition(), zefQuaternion::RotateVector(p->GetOrientation(), zefVector4::UnitY()));
}

zefVector4 UpPoint(const TrajectoryPoint* p) {
    return zefVector4::Add(p->GetPosition(), zefQuaternion::RotateVector(p->GetOrientation(), zefVector4::UnitZ()));
}

void RebuildCallback(void* argument, uint32_t phase, Engine::Initializer**) {
    static_cast<TrajectoryImpl*>(argument)->OnLoadedOrCloned(phase);
}

constexpr EnumValue kBlendValues[] = {
    {"Linear", Linear, Crc32::HashStringConst("Linear")},
    {"CatmullRom", CatmullRom, Crc32::HashStringConst("CatmullRom")},
    {"Bezier", Bezier, Crc32::HashStringConst("Bezier")},
};
constexpr EnumValue kDisplayValues[] = {
    {"DisplayAsTrajectory", DisplayAsTrajectory, Crc32::HashStringConst("DisplayAsTrajectory")},
    {"DisplayAsPath", DisplayAsPath, Crc32::HashStringConst("DisplayAsPath")},
    {"DisplayOrientationsAsVectors", DisplayOrientationsAsVectors,
     Crc32::HashStringConst("DisplayOrientationsAsVectors")},
};
constexpr EnumValue kOrientationValues[] = {
    {"OIT_Linear", TrajectoryImpl::OIT_Linear, Crc32::HashStringConst("OIT_Linear")},
    {"OIT_Quadratic", TrajectoryImpl::OIT_Quadratic, Crc32::HashStringConst("OIT_Quadratic")},
    {"OIT_UseSight", TrajectoryImpl::OIT_UseSight, Crc32::HashStringConst("OIT_UseSight")},
};
constexpr EnumValue kIteratorValues[] = {
    {"Once", TrajectoryImpl::Once, Crc32::HashStringConst("Once")},
    {"Loop", TrajectoryImpl::Loop, Crc32::HashStringConst("Loop")},
    {"PingPong", TrajectoryImpl::PingPong, Crc32::HashStringConst("PingPong")},
};

} // namespace

constexpr EnumDescriptor TrajectoryImpl::kBlendTypeEnum = {kBlendValues, 3, Crc32::HashStringConst("TrajectoryBlendTypeEnum"),
                                                           "TrajectoryBlendTypeEnum"};
constexpr EnumDescriptor TrajectoryImpl::kDisplayEnum = {kDisplayValues, 3, Crc32::HashStringConst("DisplayTrajectoryEnum"),
                                                         "DisplayTrajectoryEnum"};
constexpr EnumDescriptor TrajectoryImpl::kOrientationInterpolationEnum = {
    kOrientationValues, 3, Crc32::HashStringConst("TrajectoryImpl::OrientationInterpolationTypeEnum"),
    "TrajectoryImpl::OrientationInterpolationTypeEnum"};
constexpr EnumDescriptor TrajectoryImpl::kIteratorTypeEnum = {
    kIteratorValues, 3, Crc32::HashStringConst("TrajectoryImpl::TrajectoryIteratorType"),
    "TrajectoryImpl::TrajectoryIteratorType"};

namespace {
const EnumDescriptor kNestedEnums[] = {TrajectoryImpl::kOrientationInterpolationEnum, TrajectoryImpl::kIteratorTypeEnum};
} // namespace

PropertyDescriptor TrajectoryImpl::s_properties[5] = {
    {PropertyDescriptor::kSaved | PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("TrajectoryPoints"),
     TrajectoryPoint::kClassID, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryImpl, m_trajectoryPoints)), nullptr, nullptr, 0},
    {PropertyDescriptor::kHasGetter, Crc32::HashStringConst("TrajectoryChanged"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryImpl, m_trajectoryChanged)),
     [](const Object* o, void* v) {
         *static_cast<bool*>(v) = const_cast<TrajectoryImpl*>(static_cast<const TrajectoryImpl*>(o))->IsDirty();
     },
     nullptr, 0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("TrajectoryBlendType"),
     Crc32::HashStringConst("TrajectoryBlendTypeEnum"), PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryImpl, m_trajectoryBlendType)), nullptr,
     [](Object* o, const void* v) {
         static_cast<TrajectoryImpl*>(o)->SetTrajectoryBlendType(*static_cast<const int32_t*>(v));
     },
     0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("CloseTrajectory"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryImpl, m_closeTrajectory)), nullptr,
     [](Object* o, const void* v) { static_cast<TrajectoryImpl*>(o)->SetCloseTrajectory(*static_cast<const bool*>(v)); },
     0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter, Crc32::HashStringConst("OrientationInterpolationType"),
     Crc32::HashStringConst("TrajectoryImpl::OrientationInterpolationTypeEnum"),
     PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(TrajectoryImpl, m_orientationInterpolationType)), nullptr,
     [](Object* o, const void* v) {
         static_cast<TrajectoryImpl*>(o)->SetOrientationInterpolationType(*static_cast<const int32_t*>(v));
     },
     0},
};

namespace {
// The class's notification hook: loads and copies end in a rebuild.
constexpr ClassDescriptor DescribeTrajectoryImpl(PropertyDescriptor* properties) {
    ClassDescriptor d = Engine::DescribeClass<TrajectoryImpl>("TrajectoryImpl", Object::kClassID, 0, properties, 5,
                                                              kNestedEnums, 2);
    d.initialise = [](void* object, uint32_t phase, void*) {
        static_cast<TrajectoryImpl*>(object)->OnLoadedOrCloned(phase);
    };
    return d;
}
} // namespace

constinit ClassDescriptor TrajectoryImpl::s_classDescriptor = DescribeTrajectoryImpl(TrajectoryImpl::s_properties);

void TrajectoryImpl::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void TrajectoryImpl::RegisterEnums() {
    ClassManager::RegisterEnum(&kBlendTypeEnum, true);
    ClassManager::RegisterEnum(&kDisplayEnum, true);
}

TrajectoryImpl::TrajectoryImpl() : m_worldMatrix(*zefMatrix44::Identity()) { m_trajectoryPoints.SetKeepOrder(true); }

TrajectoryImpl::~TrajectoryImpl() { DeleteAllPoints(true); }

Object* TrajectoryImpl::Clone(Object* destination) const {
    TrajectoryImpl* copy = destination
                               ? static_cast<TrajectoryImpl*>(destination)
                               : static_cast<TrajectoryImpl*>(Engine::CreateInstance<TrajectoryImpl>(0, nullptr));
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    copy->DeleteAllPoints(true);
    const uint32_t count = m_trajectoryPoints.GetSize();
    if (count && copy->m_trajectoryPoints.ResizeFill(count, nullptr)) {
        for (uint32_t i = 0; i < count; ++i)
            if (const TrajectoryPoint* point = m_trajectoryPoints[i])
                if (auto* pointCopy = static_cast<TrajectoryPoint*>(point->Clone(nullptr))) {
                    pointCopy->SetOwner(copy);
                    copy->m_trajectoryPoints[i] = pointCopy;
                }
    }
    copy->m_trajectoryBlendType = m_trajectoryBlendType;
    copy->m_closeTrajectory = m_closeTrajectory;
    copy->m_orientationInterpolationType = m_orientationInterpolationType;
    copy->m_trajectoryChanged = true;
    // The curves are rebuilt when the clone context ends; without one, at once.
    if (Engine::Initializer::GetDepth() > 0)
        Engine::Initializer::Add(copy, &RebuildCallback, Engine::Initializer::GetCoreInitializer(0), nullptr);
    else
        copy->OnLoadedOrCloned(2);
    return copy;
}

namespace {
void RebuildAfterLoad(void* object) { static_cast<TrajectoryImpl*>(object)->OnLoadedOrCloned(0); }
constexpr uint32_t kLoadInitializerTable = 0;
} // namespace

void TrajectoryImpl::LoadBinary(BinaryReadStream* readStream) {
    Object::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!stream->AddInitializer(this, &RebuildAfterLoad, &kLoadInitializerTable, nullptr))
        return;
    uint32_t count = 0;
    if (!CurvesLoad::ReadCount(stream, 1, &count))
        return;
    DeleteAllPoints(true);
    m_trajectoryChanged = true;
    if (!CurvesLoad::SizeArray<TrajectoryPoint*>(stream, &m_trajectoryPoints, count, s_properties[0].flags, nullptr))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        ManagedObject** slot = reinterpret_cast<ManagedObject**>(&m_trajectoryPoints[i]);
        if (stream->ReadReference(slot) < 0)
            return;
        // Only points may stand in the list.
        if (*slot && !(*slot)->IsKindOf(TrajectoryPoint::GetStaticClassDescriptor())) {
            *slot = nullptr;
            stream->MarkFailed();
            return;
        }
    }
    int32_t blend = 0, orientationType = 0;
    uint8_t close = 0;
    if (!stream->ReadValue(blend) || !stream->ReadValue(close) || !stream->ReadValue(orientationType))
        return;
    m_trajectoryBlendType = blend;
    m_closeTrajectory = close != 0;
    m_orientationInterpolationType = orientationType;
    for (TrajectoryPoint* point : m_trajectoryPoints)
        if (point)
            point->SetOwner(this);
}

void TrajectoryImpl::Detach() {
    for (TrajectoryPoint* point : m_trajectoryPoints)
        if (point)
            point->Detach();
}

uint32_t TrajectoryImpl::AddPoint(TrajectoryPoint* point) {
    const uint32_t count = m_trajectoryPoints.PushBack(point);
    m_trajectoryChanged = true;
    if (point)
        point->SetOwner(this);
    return count;
}

void TrajectoryImpl::RemovePointAt(uint32_t index) {
    if (index >= m_trajectoryPoints.GetSize())
        return;
    TrajectoryPoint* point = m_trajectoryPoints[index];
    m_trajectoryPoints.RemoveAt(index);
    Object::Delete(point);
    m_trajectoryChanged = true;
}

void TrajectoryImpl::DeleteAllPoints(bool freeStorage) {
    for (TrajectoryPoint* point : m_trajectoryPoints)
        Object::Delete(point);
    if (freeStorage)
        m_trajectoryPoints.DestroyAll();
    else
        m_trajectoryPoints.ForceSize(0);
}

void TrajectoryImpl::ResizePoints(uint32_t count) {
    const uint32_t size = m_trajectoryPoints.GetSize();
    if (count < size) {
        for (uint32_t i = count; i < size; ++i)
            Object::Delete(m_trajectoryPoints[i]);
        m_trajectoryPoints.ForceSize(count);
    } else if (count > size) {
        m_trajectoryPoints.ResizeFill(count, nullptr);
    }
}

void TrajectoryImpl::SetTrajectoryBlendType(int32_t type) {
    m_trajectoryBlendType = type;
    m_trajectoryChanged = true;
}

void TrajectoryImpl::SetCloseTrajectory(bool close) {
    m_closeTrajectory = close;
    m_trajectoryChanged = true;
}

void TrajectoryImpl::SetOrientationInterpolationType(int32_t type) {
    m_orientationInterpolationType = type;
    m_trajectoryChanged = true;
}

bool TrajectoryImpl::IsDirty() {
    bool dirty = m_trajectoryChanged;
    if (!dirty)
        for (const TrajectoryPoint* point : m_trajectoryPoints)
            if (point && point->IsFollowingEntity()) {
                dirty = true;
                break;
            }
    m_trajectoryChanged = m_trajectoryChanged || dirty;
    return dirty;
}

bool TrajectoryImpl::Update() {
    if (!IsDirty())
        return false;
    Rebuild();
    m_trajectoryChanged = false;
    return true;
}

void TrajectoryImpl::OnLoadedOrCloned(uint32_t phase) {
    if (phase == 0 || phase == 2)
        Rebuild();
}

void TrajectoryImpl::RebuildPointMatrices() {
    for (TrajectoryPoint* point : m_trajectoryPoints)
        if (point)
            point->RebuildLocalMatrix();
}

void TrajectoryImpl::Rebuild() {
    TrajectoryCurve* curves[4] = {&m_positionCurve, &m_orientationCurve, &m_sightCurve, &m_upCurve};
    for (TrajectoryCurve* curve : curves) {
        curve->Clear();
        curve->SetClosed(m_closeTrajectory);
    }
    // Null entries (loaded data) are skipped.
    const TrajectoryPoint* first = nullptr;
    const TrajectoryPoint* previous = nullptr;
    for (const TrajectoryPoint* point : m_trajectoryPoints) {
        if (!point)
            continue;
        if (!first) {
            first = point;
            m_positionCurve.SetStart(point->GetPosition());
            m_orientationCurve.SetStart(point->GetOrientation().AsVector());
            m_sightCurve.SetStart(SightPoint(point));
            m_upCurve.SetStart(UpPoint(point));
        } else {
            AddSegments(point, previous);
        }
        previous = point;
    }
    if (first && m_closeTrajectory && previous != first)
        AddSegments(first, previous);
    for (TrajectoryCurve* curve : curves)
        curve->Build();
}

void TrajectoryImpl::AddSegments(const TrajectoryPoint* point, const TrajectoryPoint* previous) {
    switch (m_orientationInterpolationType) {
    case OIT_Linear:
        m_orientationCurve.Append(NewSegment<LinearOrientationSegment>(Normalised(point->GetOrientation()).AsVector()));
        break;
    case OIT_Quadratic:
        m_orientationCurve.Append(
            NewSegment<QuadraticOrientationSegment>(Normalised(point->GetOrientation()).AsVector()));
        break;
    case OIT_UseSight:
        m_sightCurve.Append(NewSegment<SightCatmullRomSegment>(SightPoint(point)));
        m_upCurve.Append(NewSegment<SightCatmullRomSegment>(UpPoint(point)));
        break;
    default:
        break;
    }
    switch (m_trajectoryBlendType) {
    case Linear:
        m_positionCurve.Append(NewSegment<LinearSegment>(point->GetPosition()));
        break;
    case CatmullRom:
        m_positionCurve.Append(NewSegment<CatmullRomSegment>(point->GetPosition()));
        break;
    case Bezier:
        m_positionCurve.Append(
            NewSegment<BezierSegment>(point->GetPosition(), previous->GetControlPoint2(), point->GetControlPoint1()));
        break;
    default:
        break;
    }
}

zefQuaternion TrajectoryImpl::SightOrientation(float u, const zefVector4& position) const {
    zefVector4 sight = position;
    zefVector4 up = zefVector4::UnitZ();
    m_sightCurve.EvaluateAtArc(m_sightCurve.SegmentToArcFraction(u), &sight, nullptr);
    m_upCurve.EvaluateAtArc(m_upCurve.SegmentToArcFraction(u), &up, nullptr);
    zefVector4 direction = zefVector4::Sub(up, position);
    direction.NormalizeIfNonZero();
    zefQuaternion result;
    LookAtRotation(&result, position, sight, direction);
    return result;
}

bool TrajectoryImpl::LocalOrientation(float param, const zefVector4& position, zefQuaternion* orientation) const {
    const float u = m_positionCurve.ArcToSegmentFraction(param);
    if (m_orientationInterpolationType == OIT_Linear || m_orientationInterpolationType == OIT_Quadratic) {
        zefVector4 value = orientation->AsVector();
        m_orientationCurve.EvaluateAtArc(m_orientationCurve.SegmentToArcFraction(u), &value, nullptr);
        *orientation = zefQuaternion::FromVector(value);
        return true;
    }
    if (m_orientationInterpolationType == OIT_UseSight) {
        *orientation = SightOrientation(u, position);
        return true;
    }
    return false;
}

bool TrajectoryImpl::Evaluate(zefVector4* position, zefQuaternion* orientation, float param,
                              zefVector4* tangent) const {
    const uint32_t count = m_trajectoryPoints.GetSize();
    if (count == 0)
        return false;
    if (count == 1) {
        const TrajectoryPoint* point = m_trajectoryPoints[0];
        if (!point)
            return false;
        point->GetWorldPositionOrientation(position, orientation);
        return true;
    }
    zefVector4 local = *position;
    zefVector4 localTangent = zefVector4::Zero();
    m_positionCurve.EvaluateAtArc(param, &local, tangent ? &localTangent : nullptr);
    LocalOrientation(param, local, orientation);
    zefMatrix44 matrix;
    zefQuaternion::ToMatrix(&matrix, Normalised(*orientation));
    matrix.row[3] = zefVector4::Set(local.x, local.y, local.z, 1.0f);
    zefMatrix44 world;
    zefMatrix44::Multiply(&world, m_worldMatrix, matrix);
    *position = world.GetTranslation();
    *orientation = zefQuaternion::FromMatrix(world);
    if (tangent) {
        zefVector4 t = m_worldMatrix.TransformVector(localTangent);
        t.w = 0.0f;
        *tangent = t;
    }
    return true;
}

bool TrajectoryImpl::EvaluatePosition(zefVector4* position, float param, zefVector4* tangent) const {
    zefQuaternion scratch = zefQuaternion::Identity();
    return Evaluate(position, &scratch, param, tangent);
}

bool TrajectoryImpl::GetBoundingBox(BoundingVolume* volume) const {
    bool any = false;
    zefVector4 low = zefVector4::Zero(), high = zefVector4::Zero();
    for (const TrajectoryPoint* point : m_trajectoryPoints) {
        if (!point)
            continue;
        zefVector4 p = point->GetPosition();
        p.w = 0.0f;
        const zefVector4 rotated = m_worldMatrix.TransformVector(p);
        if (!any) {
            low = high = rotated;
            any = true;
        } else {
            low = zefVector4::From(_mm_min_ps(low.Load(), rotated.Load()));
            high = zefVector4::From(_mm_max_ps(high.Load(), rotated.Load()));
        }
    }
    if (!any)
        return false;
    volume->SetKind(BoundingVolume::kBoxWorldAxes);
    volume->SetMin(low);
    volume->SetMax(high);
    return true;
}

float TrajectoryImpl::ClosestParameter(const zefVector4& worldPoint, uint32_t levels,
                                       zefVector4* closestWorldPoint) const {
    zefMatrix44 inverse;
    if (!m_worldMatrix.GetInverse(&inverse))
        inverse = *zefMatrix44::Identity();
    zefVector4 p = worldPoint;
    p.w = 1.0f;
    zefVector4 localQuery = inverse.Transform4(p);
    localQuery.w = 0.0f;
    return ClosestParameterAt(localQuery, levels < 1 ? 1 : levels, 0, 0.0f, closestWorldPoint);
}

float TrajectoryImpl::ClosestParameterAt(const zefVector4& localQuery, uint32_t levels, uint32_t depth, float start,
                                         zefVector4* closestWorldPoint) const {
    const float total = m_positionCurve.GetTotalLength();
    if (m_trajectoryPoints.IsEmpty() || std::fabs(total) <= kTiny || !m_positionCurve.IsComputed())
        return 0.0f;
    const float step = 1.0f / (std::pow(10.0f, float(depth)) * std::ceil(total));
    TrajectoryIterator it(&m_positionCurve, start, false, false);
    const TrajectoryIterator end(&m_positionCurve, 1.0f, false, false);
    float best = kLargestFloat, bestParameter = 0.0f;
    float previousDistance = kLargestFloat, previousParameter = 0.0f;
    zefVector4 sample = zefVector4::Zero();
    if (it.GetParameter() != end.GetParameter()) {
        it.Evaluate(&sample, nullptr);
        previousDistance = zefVector4::DistanceSquared3(localQuery, sample);
        previousParameter = it.GetParameter();
        it.Advance(step);
    }
    uint32_t remaining = depth == 0 ? 0xFFFFFFFFu : 10u;
    while (it.GetParameter() != end.GetParameter() && remaining > 0) {
        it.Evaluate(&sample, nullptr);
        const float d2 = zefVector4::DistanceSquared3(localQuery, sample);
        if (d2 + previousDistance < best) {
            best = d2 + previousDistance;
            bestParameter = previousParameter;
            if (closestWorldPoint) {
                zefVector4 w = sample;
                w.w = 1.0f;
                *closestWorldPoint = m_worldMatrix.Transform4(w);
                closestWorldPoint->w = 0.0f;
            }
        }
        previousDistance = d2;
        previousParameter = it.GetParameter();
        --remaining;
        it.Advance(step);
    }
    if (levels == depth + 1)
        return Clamp01(bestParameter);
    return ClosestParameterAt(localQuery, levels, depth + 1, bestParameter, closestWorldPoint);
}

float TrajectoryImpl::ClosestOrientationParameter(const zefQuaternion& worldOrientation, float samplesPerUnit) const {
    if (m_trajectoryPoints.IsEmpty() || !m_positionCurve.IsComputed())
        return 0.0f;
    const zefQuaternion target =
        zefQuaternion::Multiply(zefQuaternion::Inverse(zefQuaternion::FromMatrix(m_worldMatrix)), worldOrientation);
    const float total = m_positionCurve.GetTotalLength();
    float step = std::fabs(total) <= 0.001f ? 1.0f : 1.0f / (total * samplesPerUnit);
    // A step that cannot move forward would never end the walk.
    if (!(step > 0.0f) || !std::isfinite(step))
        step = 1.0f;
    TrajectoryIterator it(&m_positionCurve, 0.0f, false, false);
    float best = -2.0f, bestParameter = 0.0f;
    for (;;) {
        const float p = it.GetParameter();
        zefVector4 position = zefVector4::Zero();
        it.Evaluate(&position, nullptr);
        zefQuaternion orientation = zefQuaternion::Identity();
        LocalOrientation(p, position, &orientation);
        const float dot = zefQuaternion::Dot(orientation, target);
        if (dot > best) {
            best = dot;
            bestParameter = p;
        }
        if (p >= 1.0f)
            break;
        it.Advance(step);
    }
    return Clamp01(bestParameter);
}

template <typename Visit>
void TrajectoryImpl::WalkPointFractions(Visit&& visit) const {
    const uint32_t count = m_trajectoryPoints.GetSize();
    if (count == 0)
        return;
    const float total = m_positionCurve.GetTotalLength();
    const TrajectorySegment* segment = m_positionCurve.GetFirst();
    float before = 0.0f;
    uint32_t index = 0;
    for (;;) {
        const float f = std::fabs(total) <= kTiny ? 0.0f : before / total;
        if (!visit(index, m_trajectoryPoints[index], f))
            return;
        if (!segment)
            return;
        before += segment->GetLength();
        segment = segment->GetNext();
        index = index + 1 >= count ? 0 : index + 1;
    }
}

bool TrajectoryImpl::FindLinkedTrajectoryBracket(const TrajectoryImpl* other, float param, int32_t* indexBefore,
                                                 int32_t* indexAfter, float* fractionBefore,
                                                 float* fractionAfter) const {
    const float total = m_positionCurve.GetTotalLength();
    if (!m_positionCurve.GetFirst() || std::fabs(total) <= kTiny)
        return false;
    bool seen = false, beforeFound = false, afterAbove = false, afterWrapped = false;
    WalkPointFractions([&](uint32_t index, const TrajectoryPoint* point, float f) {
        if (!point)
            return true;
        bool linked = false;
        for (TrajectoryImpl* t : point->GetLinkedTrajectories())
            if (t == other)
                linked = true;
        if (!linked)
            return true;
        seen = true;
        const bool within = std::fabs(f * total - param * total) <= kTiny;
        if (f < param || within) {
            *indexBefore = int32_t(index);
            *fractionBefore = f;
            beforeFound = true;
            if (within) {
                *indexAfter = int32_t(index);
                *fractionAfter = f;
                return false;
            }
            if (m_closeTrajectory && !afterWrapped && !afterAbove) {
                *indexAfter = int32_t(index);
                *fractionAfter = f;
                afterWrapped = true;
            }
            return true;
        }
        if (!afterAbove) {
            *indexAfter = int32_t(index);
            *fractionAfter = f;
            afterAbove = true;
            if (!m_closeTrajectory)
                return false;
        }
        if (m_closeTrajectory && !beforeFound) {
            *indexBefore = int32_t(index);
            *fractionBefore = f;
        }
        return true;
    });
    return seen;
}

bool TrajectoryImpl::FindLinkedPointFractions(const TrajectoryPoint* a, const TrajectoryPoint* b, float* fractionA,
                                              float* fractionB) const {
    bool foundA = false, foundB = false;
    WalkPointFractions([&](uint32_t, const TrajectoryPoint* point, float f) {
        if (!point)
            return true;
        for (const Handle& handle : point->GetLinkedPathPoints()) {
            const ManagedObject* object = handle.Get();
            if (!object)
                continue;
            if (object == a && !foundA) {
                *fractionA = f;
                foundA = true;
            }
            if (object == b) {
                *fractionB = f;
                foundB = true;
            }
        }
        return true;
    });
    return foundA && foundB;
}
