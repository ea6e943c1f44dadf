#include "anim/animtrackvalue.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

#include <cmath>
#include <cstring>

constinit ClassDescriptor AnimTrackValue::s_classDescriptor =
    Engine::DescribeClass<AnimTrackValue>("AnimTrackValue", ManagedObject::kClassID, ClassDescriptor::kAbstract);
constinit ClassDescriptor AnimTrackFloat::s_classDescriptor =
    Engine::DescribeClass<AnimTrackFloat>("AnimTrackFloat", AnimTrackValue::kClassID);
constinit ClassDescriptor AnimTrackInt::s_classDescriptor =
    Engine::DescribeClass<AnimTrackInt>("AnimTrackInt", AnimTrackValue::kClassID);
constinit ClassDescriptor AnimTrackVec::s_classDescriptor =
    Engine::DescribeClass<AnimTrackVec>("AnimTrackVec", AnimTrackValue::kClassID);
constinit ClassDescriptor AnimTrackQuat::s_classDescriptor =
    Engine::DescribeClass<AnimTrackQuat>("AnimTrackQuat", AnimTrackValue::kClassID);

void AnimTrackValue::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AnimTrackFloat::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AnimTrackInt::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AnimTrackVec::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AnimTrackQuat::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void RegisterAnimTrackValueClasses() {
    AnimTrackValue::RegisterClass();
    AnimTrackFloat::RegisterClass();
    AnimTrackInt::RegisterClass();
    AnimTrackVec::RegisterClass();
    AnimTrackQuat::RegisterClass();
}

AnimTrackValue::~AnimTrackValue() {
    m_times.DestroyAll();
    m_values.DestroyAll();
}

void AnimTrackValue::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    int32_t count = 0;
    if (!stream->ReadValue(count))
        return;
    const uint32_t width = GetStoredValueSize();
    if (count < 0 || uint32_t(count) > kMaxKeys || uint64_t(count) * (4 + width) > stream->Remaining()) {
        stream->MarkFailed();
        return;
    }
    SmallArray<float> times;
    SmallArray<zefVector4> values;
    times.SetKeepOrder(true);
    values.SetKeepOrder(true);
    const uint32_t n = uint32_t(count);
    if (n && (!times.SetSizeUninit(n) || !values.ResizeFill(n, zefVector4::Zero()))) {
        stream->MarkFailed();
        return;
    }
    if (n && !stream->ReadFixed(times.GetData(), n * 4))
        return;
    for (uint32_t i = 0; i < n; ++i) {
        if (!stream->ReadFixed(&values[i], width))
            return;
        // Times must rise, or a lookup could not bracket a time.
        if (!std::isfinite(times[i]) || (i > 0 && times[i] < times[i - 1])) {
            stream->MarkFailed();
            return;
        }
    }
    m_times.Swap(times);
    m_values.Swap(values);
    times.DestroyAll();
    values.DestroyAll();
}

Object* AnimTrackValue::Clone(Object* destination) const {
    AnimTrackValue* copy = static_cast<AnimTrackValue*>(destination);
    if (!copy) {
        const ClassDescriptor* d = GetClassDescriptor();
        copy = d->create ? static_cast<AnimTrackValue*>(d->create(0, nullptr)) : nullptr;
        if (!copy)
            return nullptr;
    }
    ManagedObject::Clone(copy);
    if (copy != this) {
        copy->m_times.AssignCopy(m_times);
        copy->m_values.AssignCopy(m_values);
    }
    return copy;
}

bool AnimTrackValue::AddKey(float time, const zefVector4& value) {
    const uint32_t n = m_times.GetSize();
    if (n >= kMaxKeys || !std::isfinite(time) || (n && time < m_times[n - 1]))
        return false;
    if (m_times.PushBack(time) == n)
        return false;
    if (m_values.PushBack(value) == n) {
        m_times.ForceSize(n);
        return false;
    }
    return true;
}

float AnimTrackValue::GetDuration() const {
    const uint32_t n = m_times.GetSize();
    return n ? m_times[n - 1] : 0.0f;
}

zefVector4 AnimTrackValue::Evaluate(float time) const {
    const uint32_t n = m_times.GetSize();
    if (n == 0)
        return zefVector4::Zero();
    if (!(time > m_times[0]))
        return m_values[0];
    if (time >= m_times[n - 1])
        return m_values[n - 1];
    uint32_t i = 1;
    while (m_times[i] <= time)
        ++i;
    const float span = m_times[i] - m_times[i - 1];
    const float t = span > 0.0f ? (time - m_times[i - 1]) / span : 1.0f;
    return Interpolate(m_values[i - 1], m_values[i], t);
}

zefVector4 AnimTrackValue::Interpolate(const zefVector4& a, const zefVector4& b, float t) const {
    return zefVector4::Set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

zefVector4 AnimTrackInt::Interpolate(const zefVector4& a, const zefVector4&, float) const { return a; }

zefVector4 AnimTrackQuat::Interpolate(const zefVector4& a, const zefVector4& b, float t) const {
    // The shorter arc: b is flipped when the two point apart.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0.0f ? -1.0f : 1.0f;
    zefVector4 r = zefVector4::Set(a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                                   a.w + (s * b.w - a.w) * t);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (length > 0.0f)
        r = zefVector4::Set(r.x / length, r.y / length, r.z / length, r.w / length);
    return r;
}
