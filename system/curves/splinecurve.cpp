#include "system/curves/splinecurve.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/fastload/binarystream.h"
#include "kestle/file/binaryreadstream.h"
#include "system/curves/curvetables.h"
#include <cassert>
#include <cmath>
#include <cstddef>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using CurveTables::kSaved;
using CurveTables::kSavedSet;
using CurveTables::WithLoader;

// Stated ids: stored data finds these members by them.
constexpr uint32_t kIncomingTangentSetID = 0x868849dcu;
constexpr uint32_t kOutgoingTangentSetID = 0x1aecf512u;
constexpr uint32_t kTangentFactorID = 0xa49368ccu;
constexpr uint32_t kCurveFlagID = 0x3755ca21u;

// Chord steps of GetSegmentLength.
constexpr int kLengthChords = 5;
constexpr double kLengthStep = 0.2;
// A total arc length below this counts as this.
constexpr float kMinimumTotal = 0.001f;

void SetPointIncoming(Object* object, const void* value) {
    reinterpret_cast<SplineCurvePoint*>(object)->SetIncomingTangent(*static_cast<const zefVector4*>(value));
}
void SetPointOutgoing(Object* object, const void* value) {
    reinterpret_cast<SplineCurvePoint*>(object)->SetOutgoingTangent(*static_cast<const zefVector4*>(value));
}

constexpr EnumValue kPrepareModeValues[] = {
    {"PREPARECURVE_COMPUTE_NEW_TIMES", PREPARECURVE_COMPUTE_NEW_TIMES,
     Crc32::HashStringConst("PREPARECURVE_COMPUTE_NEW_TIMES")},
    {"PREPARECURVE_KEEP_RELATIVE_TIMES", PREPARECURVE_KEEP_RELATIVE_TIMES,
     Crc32::HashStringConst("PREPARECURVE_KEEP_RELATIVE_TIMES")},
};
constexpr EnumDescriptor kPrepareModeEnum = {kPrepareModeValues, 2, Crc32::HashStringConst("SplineCurvePrepareMode"),
                                             "SplineCurvePrepareMode"};

bool WithinTolerance(const zefVector4& a, const zefVector4& b, float tolerance) {
    const zefVector4 d = zefVector4::Abs(zefVector4::Sub(a, b));
    return zefVector4::AllLessEqual(d, zefVector4::Splat(tolerance));
}

} // namespace

PropertyDescriptor SplineCurvePoint::s_properties[5] = {
    {kSaved, kIncomingTangentSetID, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurvePoint, m_flags)) | (0u << 5), nullptr, nullptr, 0},
    {kSaved, kOutgoingTangentSetID, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurvePoint, m_flags)) | (1u << 5), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("Position"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurvePoint, m_position)), nullptr, nullptr, 0},
    {kSavedSet, Crc32::HashStringConst("IncomingTangent"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurvePoint, m_incomingTangent)), nullptr, &SetPointIncoming, 0},
    {kSavedSet, Crc32::HashStringConst("OutgoingTangent"), 0, PropertyDescriptor::MakeTypeWord(kTypeVector4),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurvePoint, m_outgoingTangent)), nullptr, &SetPointOutgoing, 0},
};

PropertyDescriptor SplineCurve::s_properties[5] = {
    {kSaved, kCurveFlagID, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 0),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurve, m_curveFlag)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("Points"), SplineCurvePoint::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurve, m_points)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("PointTimes"), 0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurve, m_pointTimes)), nullptr, nullptr, 0},
    {kSaved, kTangentFactorID, 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurve, m_tangentFactor)), nullptr, nullptr, 0},
    {kSaved, Crc32::HashStringConst("Length"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(SplineCurve, m_length)), nullptr, nullptr, 0},
};

constinit ClassDescriptor SplineCurvePoint::s_classDescriptor = WithLoader(
    Engine::DescribeValueClass<SplineCurvePoint>("SplineCurvePoint", 0, SplineCurvePoint::s_properties, 5),
    &SplineCurvePoint::LoadBinary);
constinit ClassDescriptor SplineCurve::s_classDescriptor = Engine::DescribeClass<SplineCurve>(
    "SplineCurve", Object::kClassID, 0, SplineCurve::s_properties, 5);

void SplineCurvePoint::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SplineCurve::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterSplineCurveClasses() {
    ClassManager::RegisterEnum(&kPrepareModeEnum, true);
    SplineCurvePoint::RegisterClass();
    SplineCurve::RegisterClass();
}

void SplineCurvePoint::LoadBinary(void* object, BinaryReadStream* stream) {
    zefVector4 vectors[3];
    uint8_t incoming = 0, outgoing = 0;
    if (!stream->ReadValue(vectors) || !stream->ReadValue(incoming) || !stream->ReadValue(outgoing))
        return;
    SplineCurvePoint* point = static_cast<SplineCurvePoint*>(object);
    point->m_position = vectors[0];
    point->m_incomingTangent = vectors[1];
    point->m_outgoingTangent = vectors[2];
    point->SetIncomingTangentSet((incoming & 1) != 0);
    point->SetOutgoingTangentSet((outgoing & 1) != 0);
}

SplineCurve::SplineCurve() {
    m_pointTimes.SetKeepOrder(true);
    m_points.SetKeepOrder(true);
}

SplineCurve::~SplineCurve() {
    m_points.DestroyAll();
    m_pointTimes.DestroyAll();
}

void SplineCurve::CopyInto(SplineCurve* copy) const {
    copy->m_points.AssignCopy(m_points);
    copy->m_pointTimes.AssignCopy(m_pointTimes);
    copy->m_curveFlag = m_curveFlag;
    copy->m_tangentFactor = m_tangentFactor;
    copy->m_length = m_length;
}

Object* SplineCurve::Clone(Object* destination) const {
    SplineCurve* copy = static_cast<SplineCurve*>(destination);
    if (!copy) {
        copy = static_cast<SplineCurve*>(Engine::CreateInstance<SplineCurve>(0, nullptr));
        if (!copy)
            return nullptr;
    }
    Engine::Initializer::RecordPointer(this, copy);
    CopyInto(copy);
    return copy;
}

namespace {

// Stored bytes of one embedded point: id, class id, three vectors and two flag bytes.
constexpr uint32_t kStoredPointBytes = 4 + 4 + 3 * 16 + 2;

void LoadPointBody(void* object, BinaryStream* stream) { SplineCurvePoint::LoadBinary(object, stream); }

// A signed 32-bit count that the bytes left can hold at minimumBytes an element.
bool ReadStoredCount(BinaryStream* stream, uint32_t minimumBytes, uint32_t* count) {
    int32_t n = 0;
    if (!stream->ReadValue(n))
        return false;
    if (n < 0 || uint64_t(n) * minimumBytes > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    *count = uint32_t(n);
    return true;
}

} // namespace

void SplineCurve::LoadBinary(BinaryReadStream* readStream) {
    Object::LoadBinary(readStream);
    auto* stream = static_cast<BinaryStream*>(readStream);
    // Read into new arrays first: a short or bad record leaves the curve as it was.
    SmallArray<SplineCurvePoint> points;
    SmallArray<float> times;
    points.SetKeepOrder(true);
    times.SetKeepOrder(true);
    uint32_t count = 0;
    if (!ReadStoredCount(stream, kStoredPointBytes, &count))
        return;
    if (!points.ResizeCopyConstruct(count, SplineCurvePoint())) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!stream->ReadTypedObject(&LoadPointBody, &points[i]))
            return;
    if (!ReadStoredCount(stream, sizeof(float), &count))
        return;
    if (count && (!times.SetSizeUninit(count) || !stream->ReadFixed(times.GetData(), count * uint32_t(sizeof(float))))) {
        stream->MarkFailed();
        return;
    }
    uint8_t flag = 0;
    float factor = 0.0f, length = 0.0f;
    if (!stream->ReadValue(flag) || !stream->ReadValue(factor) || !stream->ReadValue(length))
        return;
    m_points.Swap(points);
    m_pointTimes.Swap(times);
    m_curveFlag = flag & 1;
    m_tangentFactor = factor;
    m_length = length;
}

void SplineCurve::Detach() {}

void SplineCurve::Clear() {
    m_points.DestroyAll();
    m_pointTimes.DestroyAll();
    m_length = kDefaultLength;
}

void SplineCurve::AddPoint(const zefVector4& position) {
    SplineCurvePoint point;
    point.m_position = position;
    point.m_incomingTangent = zefVector4::Zero();
    point.m_outgoingTangent = zefVector4::Zero();
    const uint32_t n = m_pointTimes.GetSize();
    const float time = n == 0 ? 0.0f : m_pointTimes[n - 1] + 1.0f;
    const uint32_t count = m_points.GetSize();
    if (m_points.PushBack(point) == count)
        return;
    // Both arrays grow together or not at all.
    if (m_pointTimes.PushBack(time) == n)
        m_points.RemoveAt(count);
}

void SplineCurve::Prepare(int32_t mode) {
    ComputeTangents();
    switch (mode) {
    case PREPARECURVE_COMPUTE_NEW_TIMES:
        ComputeNewTimes();
        break;
    case PREPARECURVE_KEEP_RELATIVE_TIMES:
        KeepRelativeTimes();
        break;
    default:
        // A programming error of the caller; nothing more happens in a release build.
        assert(!"SplineCurve::Prepare: unknown mode");
        break;
    }
}

void SplineCurve::ComputeTangents() {
    const uint32_t n = m_points.GetSize();
    if (n < 2)
        return;
    const float k = m_tangentFactor;
    SplineCurvePoint* p = m_points.GetData();
    const bool closed = WithinTolerance(p[0].m_position, p[n - 1].m_position, kClosedTolerance);

    if (!p[0].IsOutgoingTangentSet()) {
        const uint32_t prev = closed ? n - 2 : 0;
        p[0].m_outgoingTangent = zefVector4::GetScaled(zefVector4::Sub(p[1].m_position, p[prev].m_position), k);
    }
    for (uint32_t i = 1; i + 1 < n; ++i) {
        const zefVector4 d = zefVector4::GetScaled(zefVector4::Sub(p[i + 1].m_position, p[i - 1].m_position), k);
        if (!p[i].IsIncomingTangentSet())
            p[i].m_incomingTangent = d;
        if (!p[i].IsOutgoingTangentSet())
            p[i].m_outgoingTangent = d;
    }
    if (!p[n - 1].IsIncomingTangentSet()) {
        const uint32_t next = closed ? 1 : n - 1;
        p[n - 1].m_incomingTangent = zefVector4::GetScaled(zefVector4::Sub(p[next].m_position, p[n - 2].m_position), k);
    }
}

void SplineCurve::GetSegmentCoefficients(uint32_t a, uint32_t b, zefVector4* c1, zefVector4* c2,
                                         zefVector4* c3) const {
    const SplineCurvePoint& pa = m_points[a];
    const SplineCurvePoint& pb = m_points[b];
    const zefVector4 three = zefVector4::Splat(3.0f);
    const zefVector4& p0 = pa.m_position;
    const zefVector4& p3 = pb.m_position;
    // 3·P1 and 3·P2, with P1 = P0 + outgoing and P2 = P3 - incoming.
    const zefVector4 p1x3 = zefVector4::MulComponents(three, zefVector4::Add(p0, pa.m_outgoingTangent));
    const zefVector4 p2x3 = zefVector4::MulComponents(three, zefVector4::Sub(p3, pb.m_incomingTangent));
    const zefVector4 p0x3 = zefVector4::MulComponents(three, p0);
    *c1 = zefVector4::Sub(p1x3, p0x3);
    *c2 = zefVector4::Sub(zefVector4::Sub(p2x3, p1x3), *c1);
    *c3 = zefVector4::Add(zefVector4::Sub(zefVector4::Sub(p1x3, p2x3), p0), p3);
}

zefVector4 SplineCurve::EvaluateSegment(float t, uint32_t a, uint32_t b) const {
    zefVector4 c1, c2, c3;
    GetSegmentCoefficients(a, b, &c1, &c2, &c3);
    const float t2 = t * t;
    const float t3 = t2 * t;
    zefVector4 r = m_points[a].m_position;
    r = zefVector4::MulAdd(zefVector4::Splat(t), c1, r);
    r = zefVector4::MulAdd(zefVector4::Splat(t2), c2, r);
    r = zefVector4::MulAdd(zefVector4::Splat(t3), c3, r);
    return r;
}

float SplineCurve::GetSegmentLength(uint32_t a, uint32_t b) const {
    float total = 0.0f;
    zefVector4 previous = EvaluateSegment(0.0f, a, b);
    double t = 0.0;
    for (int i = 1; i <= kLengthChords; ++i) {
        t += kLengthStep;
        const zefVector4 next = i == kLengthChords ? m_points[b].m_position : EvaluateSegment(float(t), a, b);
        total += zefVector4::Sub(next, previous).Length();
        previous = next;
    }
    return total;
}

void SplineCurve::ComputeNewTimes() {
    const uint32_t n = m_points.GetSize();
    if (n == 0 || !m_pointTimes.SetSizeUninit(n))
        return;
    float* times = m_pointTimes.GetData();
    times[0] = 0.0f;
    for (uint32_t i = 1; i < n; ++i)
        times[i] = times[i - 1] + GetSegmentLength(i - 1, i);
    float total = times[n - 1];
    if (n == 1 || total < kMinimumTotal)
        total = kMinimumTotal;
    const float scale = float(double(m_length) / double(total));
    for (uint32_t i = 0; i + 1 < n; ++i)
        times[i] *= scale;
    times[n - 1] = m_length;
}

void SplineCurve::KeepRelativeTimes() {
    const uint32_t n = m_pointTimes.GetSize();
    if (n == 0 || m_points.GetSize() == 0)
        return;
    float* times = m_pointTimes.GetData();
    const float last = times[n - 1];
    if (std::fabs(m_length - last) <= kClosedTolerance)
        return;
    const float factor = m_length / last;
    for (uint32_t i = 0; i + 1 < n; ++i)
        times[i] *= factor;
    times[n - 1] = m_length;
}

void SplineCurve::FindSegment(float time, int32_t* hint, uint32_t* from, uint32_t* to) const {
    // Times and points grow together; a curve without both has no segment.
    const uint32_t n = m_points.GetSize() < m_pointTimes.GetSize() ? m_points.GetSize() : m_pointTimes.GetSize();
    const float* times = m_pointTimes.GetData();
    if (n == 0) {
        *from = *to = 0;
        *hint = -1;
        return;
    }
    int32_t start = *hint;
    // A stale hint (the curve shrank since) counts as none.
    if (start < 0 || uint32_t(start) >= n)
        start = -1;
    if (start == -1 || times[start] > time) {
        uint32_t lo = 0, hi = n;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (times[mid] > time)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo == n) {
            *from = *to = n - 1;
        } else {
            *to = lo;
            *from = lo == 0 ? 0 : lo - 1;
        }
    } else {
        uint32_t i = uint32_t(start);
        while (i < n && !(times[i] > time))
            ++i;
        if (i < n) {
            *from = i - 1;
            *to = i;
        } else {
            *from = *to = n - 1;
        }
    }
    *hint = int32_t(*from);
}

void SplineCurve::Evaluate(float time, zefVector4* out, int32_t* hint) const {
    if (m_points.IsEmpty() || m_pointTimes.IsEmpty())
        return; // nothing to evaluate: out is left as it was
    uint32_t from = 0, to = 0;
    FindSegment(time, hint, &from, &to);
    const float* times = m_pointTimes.GetData();
    if (times[to] > times[from]) {
        const float t = float((double(time) - double(times[from])) / (double(times[to]) - double(times[from])));
        *out = EvaluateSegment(t, from, to);
    } else {
        *out = m_points[from].m_position;
    }
}
