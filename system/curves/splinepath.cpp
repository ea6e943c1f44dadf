#include "system/curves/splinepath.h"

#include "engine/world/boundingvolume.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"
#include "engine/fastload/binarystream.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/memory/memalloc.h"
#include "system/curves/curvetables.h"

#include <cstddef>
#include <new>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Stated id: stored data finds the member by it.
constexpr uint32_t kPointFlagID = 0x703529b3u;
// The search starts from the largest finite float.
constexpr float kFarthest = 3.4028235e38f;
constexpr float kMinimumRadius = 1.0f;

using CurveTables::kSaved;
using CurveTables::kSavedSet;
using CurveTables::WithLoader;

void SetHandlePosition(Object* object, const void* value) {
    reinterpret_cast<SplineTangentHandle*>(object)->SetPosition(*static_cast<const zefVector3*>(value));
}
void SetPointPosition(Object* object, const void* value) {
    reinterpret_cast<SplinePoint*>(object)->SetPosition(*static_cast<const zefVector3*>(value));
}
void StorePointFlag(Object* object, const void* value) {
    reinterpret_cast<SplinePoint*>(object)->SetPointFlag(*static_cast<const bool*>(value));
}

zefVector4 PointPosition(const SplinePoint& point) {
    return zefVector4::Set(point.m_position.x, point.m_position.y, point.m_position.z, 0.0f);
}

float DistanceSquared(const zefVector4& a, const zefVector4& b) { return zefVector4::Sub(a, b).LengthSquared(); }

// Index of the nearest sample strictly nearer than best (which it lowers), or -1.
int64_t NearestSample(const SplinePoint& point, const zefVector4& position, float* best) {
    int64_t found = -1;
    const uint32_t count = point.m_subPoints.GetSize();
    for (uint32_t i = 0; i < count; ++i) {
        const float d = DistanceSquared(position, point.m_subPoints[i]);
        if (d < *best) {
            *best = d;
            found = i;
        }
    }
    return found;
}

} // namespace

PropertyDescriptor SplineTangentHandle::s_properties[1] = {
    {kSavedSet, Crc32::HashStringConst("Position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector3),
     PropertyDescriptor::MakeLocation(offsetof(SplineTangentHandle, m_position)), nullptr, &SetHandlePosition, 0},
};

PropertyDescriptor SplinePoint::s_properties[5] = {
    {kSavedSet, kPointFlagID, 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(SplinePoint, m_pointFlag)), nullptr, &StorePointFlag, 0},
    {kSavedSet, Crc32::HashStringConst("Position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector3),
     PropertyDescriptor::MakeLocation(offsetof(SplinePoint, m_position)), nullptr, &SetPointPosition, 0},
    {kSaved, Crc32::HashStringConst("IncomingTangent"), SplineTangentHandle::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(SplinePoint, m_incomingTangent)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("OutgoingTangent"), SplineTangentHandle::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(SplinePoint, m_outgoingTangent)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("SubPoints"), 0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(SplinePoint, m_subPoints)), nullptr, nullptr, 0},
};

PropertyDescriptor SplineIndex::s_properties[2] = {
    {kSaved, Crc32::HashStringConst("Point"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(SplineIndex, m_point)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("SubPoint"), 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(SplineIndex, m_subPoint)), nullptr, nullptr, 0},
};

PropertyDescriptor SplinePath::s_properties[1] = {
    {kSaved | PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("Points"), SplinePoint::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(SplinePath, m_points)), nullptr, nullptr, 0},
};

constinit ClassDescriptor SplineTangentHandle::s_classDescriptor = WithLoader(
    Engine::DescribeValueClass<SplineTangentHandle>("SplineTangentHandle", 0, SplineTangentHandle::s_properties, 1),
    &SplineTangentHandle::LoadBinary);
constinit ClassDescriptor SplinePoint::s_classDescriptor = WithLoader(
    Engine::DescribeValueClass<SplinePoint>("SplinePoint", 0, SplinePoint::s_properties, 5), &SplinePoint::LoadBinary);
constinit ClassDescriptor SplineIndex::s_classDescriptor = WithLoader(
    Engine::DescribeValueClass<SplineIndex>("SplineIndex", 0, SplineIndex::s_properties, 2), &SplineIndex::LoadBinary);
constinit ClassDescriptor SplinePath::s_classDescriptor =
    Engine::DescribeClass<SplinePath>("SplinePath", Component::kClassID, 0, SplinePath::s_properties, 1);

void SplineTangentHandle::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SplinePoint::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SplineIndex::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SplinePath::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterSplinePathClasses() {
    SplineTangentHandle::RegisterClass();
    SplinePoint::RegisterClass();
    SplineIndex::RegisterClass();
    SplinePath::RegisterClass();
}

void SplineTangentHandle::LoadBinary(void* object, BinaryReadStream* stream) {
    float xyz[3];
    if (stream->ReadValue(xyz))
        static_cast<SplineTangentHandle*>(object)->m_position = zefVector3::Set(xyz[0], xyz[1], xyz[2]);
}

void SplineIndex::LoadBinary(void* object, BinaryReadStream* stream) {
    uint32_t point = 0, subPoint = 0;
    if (!stream->ReadValue(point) || !stream->ReadValue(subPoint))
        return;
    SplineIndex* index = static_cast<SplineIndex*>(object);
    index->m_point = point;
    index->m_subPoint = subPoint;
}

namespace {

void LoadHandleBody(void* object, BinaryStream* stream) { SplineTangentHandle::LoadBinary(object, stream); }

} // namespace

void SplinePoint::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    SplinePoint loaded;
    uint8_t flag = 0;
    float xyz[3];
    if (!stream->ReadValue(flag) || !stream->ReadValue(xyz))
        return;
    loaded.m_pointFlag = flag != 0;
    loaded.m_position = zefVector3::Set(xyz[0], xyz[1], xyz[2]);
    if (!stream->ReadTypedObject(&LoadHandleBody, &loaded.m_incomingTangent) ||
        !stream->ReadTypedObject(&LoadHandleBody, &loaded.m_outgoingTangent))
        return;
    int32_t count = 0;
    if (!stream->ReadValue(count))
        return;
    if (count < 0 || uint64_t(count) * sizeof(zefVector4) > stream->Remaining()) {
        stream->MarkFailed();
        return;
    }
    if (count && (!loaded.m_subPoints.SetSizeUninit(uint32_t(count)) ||
                  !stream->ReadFixed(loaded.m_subPoints.GetData(), uint32_t(count) * uint32_t(sizeof(zefVector4))))) {
        stream->MarkFailed();
        return;
    }
    SplinePoint* point = static_cast<SplinePoint*>(object);
    point->m_pointFlag = loaded.m_pointFlag;
    point->m_position = loaded.m_position;
    point->m_incomingTangent = loaded.m_incomingTangent;
    point->m_outgoingTangent = loaded.m_outgoingTangent;
    point->m_subPoints.Swap(loaded.m_subPoints);
}

SplinePoint::SplinePoint()
    : m_position(zefVector3::Set(0.0f, 0.0f, 0.0f)),
      m_incomingTangent(zefVector3::Set(1.0f, 0.0f, 0.0f)),
      m_outgoingTangent(zefVector3::Set(0.0f, 1.0f, 0.0f)) {}

SplinePoint* SplinePoint::Create() {
    void* memory = Engine::AllocateObjectStorage(sizeof(SplinePoint), alignof(SplinePoint));
    return memory ? new (memory) SplinePoint() : nullptr;
}

void SplinePoint::Destroy(SplinePoint* point) {
    if (!point)
        return;
    point->~SplinePoint();
    System::Memory::FreeObjectStorageAuto(point);
}

SplinePoint* SplinePoint::Clone(SplinePoint* target) const {
    SplinePoint* copy = target ? target : Create();
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    copy->m_pointFlag = m_pointFlag;
    copy->m_position = m_position;
    copy->m_incomingTangent = m_incomingTangent;
    copy->m_outgoingTangent = m_outgoingTangent;
    copy->m_subPoints.AssignCopy(m_subPoints);
    return copy;
}

void SplinePoint::SetPosition(const zefVector3& position) {
    const zefVector3 delta = zefVector3::Sub(position, m_position);
    m_position = position;
    m_incomingTangent.m_position += delta;
    m_outgoingTangent.m_position += delta;
}

SplinePath::SplinePath() { m_points.SetKeepOrder(true); }

SplinePath::~SplinePath() {
    TruncatePoints(0);
    m_points.DestroyAll();
}

void SplinePath::TruncatePoints(uint32_t count) {
    for (uint32_t i = m_points.GetSize(); i > count; --i) {
        SplinePoint::Destroy(m_points[i - 1]);
        m_points.RemoveAt(i - 1);
    }
}

bool SplinePath::AddPoint(SplinePoint* point) {
    const uint32_t size = m_points.GetSize();
    return m_points.PushBack(point) != size;
}

Object* SplinePath::Clone(Object* destination) const {
    SplinePath* copy = static_cast<SplinePath*>(destination);
    if (!copy) {
        copy = static_cast<SplinePath*>(Engine::CreateInstance<SplinePath>(0, nullptr));
        if (!copy)
            return nullptr;
    }
    CopyComponentPart(copy);
    const uint32_t n = m_points.GetSize();
    copy->TruncatePoints(n);
    const uint32_t kept = copy->m_points.GetSize();
    if (kept < n && !copy->m_points.ResizeFill(n, nullptr))
        return copy;
    for (uint32_t i = 0; i < n; ++i) {
        SplinePoint* source = m_points[i];
        SplinePoint* slot = copy->m_points[i];
        if (!source) {
            SplinePoint::Destroy(slot);
            copy->m_points[i] = nullptr;
            continue;
        }
        copy->m_points[i] = source->Clone(slot);
    }
    return copy;
}

void SplinePath::LoadBinary(BinaryReadStream* readStream) {
    Component::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    int32_t count = 0;
    if (stream->Failed() || !stream->ReadValue(count))
        return;
    // Each entry takes at least its tag byte.
    if (count < 0 || uint64_t(count) > stream->Remaining()) {
        stream->MarkFailed();
        return;
    }
    TruncatePoints(0);
    if (!m_points.ResizeFill(uint32_t(count), nullptr)) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        uint8_t tag = 0;
        if (!stream->ReadValue(tag))
            return;
        if (tag == BinaryStream::kTagNull)
            continue;
        // The path owns its points: only a point stored in place is accepted.
        uint32_t id = 0, classID = 0;
        if (tag != BinaryStream::kTagInline || !stream->ReadValue(id) || !stream->ReadValue(classID) ||
            classID != SplinePoint::kClassID) {
            stream->MarkFailed();
            return;
        }
        SplinePoint* point = SplinePoint::Create();
        if (!point) {
            stream->MarkFailed();
            return;
        }
        m_points[i] = point;
        SplinePoint::LoadBinary(point, stream);
        if (stream->Failed())
            return;
    }
}

void SplinePath::Detach() {
    // The per-point hook has nothing to release.
    Component::Detach();
}

bool SplinePath::GetBoundingVolume(BoundingVolume* volume) const {
    volume->SetKind(BoundingVolume::kSphere);
    volume->SetCentre(zefVector4::Zero());
    const Entity* owner = GetOwner();
    const zefVector4 origin = owner ? owner->GetWorldMatrix().GetTranslation() : zefVector4::Zero();
    float radius = kMinimumRadius;
    for (const SplinePoint* point : m_points) {
        if (!point)
            continue;
        const float d = zefVector4::Sub(PointPosition(*point), origin).Length();
        if (d > radius)
            radius = d;
    }
    volume->SetRadius(radius);
    return true;
}

zefVector4 SplinePath::GetClosestPoint(const zefVector4& position, SplineIndex* index, zefVector4* direction,
                                       const SplineIndex* hint) const {
    const uint32_t n = m_points.GetSize();
    // A hint past the points (a stale one from a longer path) counts as none.
    if (hint && hint->m_point >= n)
        hint = nullptr;
    *index = hint ? *hint : SplineIndex();
    if (n == 0)
        return zefVector4::Zero();

    const uint32_t first = index->m_point;
    uint32_t last = n - 1;
    if (hint && first + kHintWindow <= last)
        last = first + kHintWindow;
    float best = kFarthest;
    for (uint32_t i = first; i < last; ++i) {
        if (!m_points[i])
            continue;
        const float d = DistanceSquared(position, PointPosition(*m_points[i]));
        if (d < best) {
            best = d;
            index->m_point = i;
        }
    }

    float bestSample = kFarthest;
    if (const SplinePoint* chosen = m_points[index->m_point]) {
        const int64_t found = NearestSample(*chosen, position, &bestSample);
        if (found >= 0)
            index->m_subPoint = uint32_t(found);
    }
    if (index->m_point > 0) {
        if (const SplinePoint* previous = m_points[index->m_point - 1]) {
            const int64_t found = NearestSample(*previous, position, &bestSample);
            if (found >= 0) {
                index->m_point -= 1;
                index->m_subPoint = uint32_t(found);
            }
        }
    }

    const SplinePoint* chosen = m_points[index->m_point];
    // No samples (or a hint's sample that this point does not have): no edge to project on.
    if (!chosen || index->m_subPoint >= chosen->m_subPoints.GetSize())
        return zefVector4::Zero();
    const zefVector4 a = chosen->m_subPoints[index->m_subPoint];
    zefVector4 b = zefVector4::Zero();
    if (index->m_subPoint + 1 < chosen->m_subPoints.GetSize())
        b = chosen->m_subPoints[index->m_subPoint + 1];
    else if (index->m_point + 1 < n && m_points[index->m_point + 1])
        b = PointPosition(*m_points[index->m_point + 1]);
    // A zero vector means "no next point", as the stored data has it.
    if (b == zefVector4::Zero())
        return a;
    zefVector4 d = zefVector4::Sub(b, a);
    d.NormalizeIfNonZero();
    *direction = d;
    const float s = zefVector4::Dot(zefVector4::Sub(position, a), d);
    return zefVector4::MulAdd(zefVector4::Splat(s), d, a);
}
